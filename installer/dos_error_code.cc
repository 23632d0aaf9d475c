#include "installer/dos_error_code.h"

namespace installer {

int dos_error_code(platform::Code code) {
  using platform::Code;
  switch (code) {
    case Code::kOk: return kDosOk;
    case Code::kNotFound: return kDosFileNotFound;
    case Code::kPathNotFound: return kDosPathNotFound;
    case Code::kTooManyOpenFiles: return kDosTooManyOpenFiles;
    case Code::kAccessDenied: return kDosAccessDenied;
    case Code::kNoMemory: return kDosNotEnoughMemory;
    case Code::kBadFormat: return kDosInvalidFormat;
    case Code::kNoDevice: return kDosInvalidDrive;
    case Code::kNoMoreFiles: return kDosNoMoreFiles;
    case Code::kExists: return kDosFileExists;
    case Code::kNoSpace: return kDosDiskWriteError;
    case Code::kWriteProtected: return kDosWriteProtected;
    case Code::kNotReady: return kDosDriveNotReady;
    case Code::kNotSupported: return kDosInvalidFunction;
    case Code::kLocked: return kDosLockViolation;
    // The copy reads with plain reads, which meet the end of a file without
    // failing; a read that needed more is the host's trouble like any other.
    case Code::kEndOfFile:
    case Code::kFailure: return kDosGeneralFailure;
  }
  return kDosGeneralFailure;
}

}  // namespace installer
