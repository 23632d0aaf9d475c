/*
 * Folds host errno values into a smaller set of DOS codes, so the exact cause cannot be recovered
 * from the result.
 */
#include "platform/dos_error.h"

#include <cerrno>

namespace platform {

// Only 0 gives kDosOk; a value without a case, negative ones included, becomes kDosGeneralFailure.
int dos_error_from_errno(int err) {
  switch (err) {
    case 0: return kDosOk;
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return kDosAccessDenied;
    case ENOMEM: return kDosNotEnoughMemory;
    case ENOEXEC: return kDosInvalidFormat;
    case ENODEV:
    case ENXIO: return kDosInvalidDrive;
    case EROFS: return kDosWriteProtected;
    case ENOMEDIUM:
    case EBUSY: return kDosDriveNotReady;
    // A full disk, a spent quota and the file-size limit all become 101.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDosDiskWriteError;
    default: return kDosGeneralFailure;
  }
}

}  // namespace platform
