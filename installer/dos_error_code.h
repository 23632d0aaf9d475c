// The DOS error codes that the installer reports, and the one mapping from
// the host layer's failures to them.
#pragma once

#include "platform/status.h"

namespace installer {

enum DosError : int {
  kDosOk = 0,
  kDosInvalidFunction = 1,  // a call the host or its file system does not have
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosNotEnoughMemory = 8,
  kDosInvalidFormat = 11,
  kDosInvalidDrive = 15,
  kDosNoMoreFiles = 18,
  kDosLockViolation = 33,
  kDosFileExists = 80,
  kDosDiskWriteError = 101,  // a write that wrote fewer bytes than asked: the disk is full
  kDosWriteProtected = 150,
  kDosDriveNotReady = 152,
  kDosGeneralFailure = 162,
};

// The DOS code of a failure's category; 0 for ok.
int dos_error_code(platform::Code code);
// The DOS code of a failure: the host's own where that is a DOS code (on
// DOS, with 150 + the device's code after a critical error), else its
// category's, as errno values mean nothing to a DOS user.  Each host has its
// own definition (host_code_dos.cc, host_code_mapped.cc).
int dos_error_code(const platform::Status& status);

}  // namespace installer
