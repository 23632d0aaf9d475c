/*
 * Sorts errno values into the host layer's coarse codes and builds failed statuses that carry both
 * that code and the raw errno.
 */
#include "platform/posix_error.h"

#include <cerrno>

namespace platform {

Code code_from_errno(int err) {
  switch (err) {
    case 0: return Code::kOk;
    case ENOENT: return Code::kNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return Code::kPathNotFound;
    case EMFILE:
    case ENFILE: return Code::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return Code::kAccessDenied;
    case ENOMEM: return Code::kNoMemory;
    case ENOEXEC: return Code::kBadFormat;
    case ENODEV:
    case ENXIO: return Code::kNoDevice;
    case EEXIST: return Code::kExists;
    case EROFS: return Code::kWriteProtected;
    case ENOMEDIUM:
    case EBUSY: return Code::kNotReady;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Code::kNoSpace;
    case EOPNOTSUPP: return Code::kNotSupported;
    default: return Code::kFailure;
  }
}

Status posix_failure(Op op, std::string_view name, int err) {
  // With errno 0 the mapping would answer kOk for a failed call; EIO has no case of its own, so it
  // comes out as kFailure.
  if (err == 0) err = EIO;
  return Status::failure(op, code_from_errno(err), name, err);
}

}  // namespace platform
