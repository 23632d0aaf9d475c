/*
 * Turns Win32 error numbers into the program's own categories, and a failed call into a Status.
 * win32_failure() takes the category from code_from_win32() and keeps the number itself beside it,
 * so that errors sharing a category can still be told apart.
 */
#include "platform/win32_error.h"

#include <windows.h>

namespace platform {

// Win32's codes below 100 are DOS's own, so the categories line up with
// the ones the DOS host reports for the same failures.
Code code_from_win32(unsigned long error) {
  switch (error) {
    case ERROR_SUCCESS: return Code::kOk;
    case ERROR_FILE_NOT_FOUND: return Code::kNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_FILENAME_EXCED_RANGE: return Code::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return Code::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    // A file that another open handle does not share counts as access denied; kLocked is kept for
    // a locked range of bytes.
    case ERROR_SHARING_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_PRIVILEGE_NOT_HELD: return Code::kAccessDenied;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return Code::kNoMemory;
    case ERROR_BAD_FORMAT:
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH: return Code::kBadFormat;
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH: return Code::kNoDevice;
    case ERROR_NO_MORE_FILES: return Code::kNoMoreFiles;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return Code::kExists;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE: return Code::kNoSpace;
    case ERROR_WRITE_PROTECT: return Code::kWriteProtected;
    case ERROR_NOT_READY:
    case ERROR_BUSY: return Code::kNotReady;
    case ERROR_HANDLE_EOF: return Code::kEndOfFile;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SAME_DEVICE: return Code::kNotSupported;
    case ERROR_LOCK_VIOLATION: return Code::kLocked;
    default: return Code::kFailure;
  }
}

Status win32_failure(Op op, std::string_view name, unsigned long error) {
  // Zero would map to kOk and make a failure look like a success. ERROR_GEN_FAILURE has no case
  // above, so it comes out as kFailure.
  if (error == ERROR_SUCCESS) error = ERROR_GEN_FAILURE;
  return Status::failure(op, code_from_win32(error), name, static_cast<int>(error));
}

}  // namespace platform
