#include "platform/dos_error_map.h"

#include <cstdint>

// The device's error code at the last critical error (dos/crt0.cc).
extern "C" volatile uint16_t kit_critical_error;

namespace platform {

Code code_from_dos(int dos_code) {
  switch (dos_code) {
    case 0: return Code::kOk;
    case kDosFileNotFound: return Code::kNotFound;
    case kDosPathNotFound: return Code::kPathNotFound;
    case 4: return Code::kTooManyOpenFiles;
    case kDosAccessDenied:
    case 12:  // invalid access mode
    case 32:  // sharing violation
    case 33:  // lock violation
      return Code::kAccessDenied;
    case 7:  // memory control blocks destroyed
    case 8: return Code::kNoMemory;
    case 10:  // bad environment
    case 11: return Code::kBadFormat;
    case kDosInvalidDrive:
    case kDosCriticalErrorBase + 1:  // unknown unit
      return Code::kNoDevice;
    case kDosNoMoreFiles: return Code::kNoMoreFiles;
    case kDosFileExists: return Code::kExists;
    case 19:  // the extended code of a write-protected disk
    case kDosCriticalErrorBase: return Code::kWriteProtected;
    case 21:  // the extended code of a drive that is not ready
    case kDosCriticalErrorBase + 2: return Code::kNotReady;
    case 39:  // disk full (DOS 4 and later, on some calls)
    case 101: return Code::kNoSpace;
    default: return Code::kFailure;
  }
}

Status dos_failure(Op op, std::string_view name, int dos_code) {
  if (dos_code == kDosFailedOnCriticalError) {
    dos_code = kDosCriticalErrorBase + (kit_critical_error & 0xFF);
  }
  return Status::failure(op, code_from_dos(dos_code), name, dos_code);
}

}  // namespace platform
