// DOS error codes, as the installer reports them and as its host layer returns them.
#pragma once

namespace platform {

enum DosError : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosNotEnoughMemory = 8,
  kDosInvalidFormat = 11,
  kDosInvalidDrive = 15,
  kDosDiskWriteError = 101,  // a write that wrote fewer bytes than asked
  kDosWriteProtected = 150,
  kDosDriveNotReady = 152,
  kDosGeneralFailure = 162,
};

// The DOS code for a host errno value; the mapping is made here and nowhere else.
int dos_error_from_errno(int err);

}  // namespace platform
