// The one error value of the host layer: which operation failed, on which
// name, in which of the categories the programs tell apart, with the host's
// own code for whoever wants the detail.  Each host turns its codes into a
// category in one place (errno on POSIX, the error codes of the DOS calls on
// DOS); each program turns a category into what it shows in one place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Every operation of the layer, in one list: a failure names its operation,
// and the fault-injecting layer for tests counts and fails calls by it.
enum class Op : uint8_t {
  kOpenRead,
  kOpenUpdate,
  kCreate,
  kCreateNew,
  kCreateTemporary,
  kRead,
  kWrite,
  kSeek,
  kSize,
  kClose,
  kGetStamp,
  kSetStamp,
  kGetMode,
  kSetMode,
  kStat,
  kStatEntry,
  kList,
  kRename,
  kRenameNew,
  kLinkNew,
  kRemove,
  kFindFirst,
  kFindNext,
  kChangeDirectory,
  kLockDirectory,
  kStartProgram,
  kSync,
};
inline constexpr int kOpCount = static_cast<int>(Op::kSync) + 1;

// "open_read" for Op::kOpenRead, and so on.
const char* op_name(Op op);

// What went wrong.  The list follows the DOS error codes, which are the
// finest distinctions any of the programs makes.
enum class Code : uint8_t {
  kOk,
  kNotFound,          // no such file
  kPathNotFound,      // a directory on the way is missing or no directory
  kTooManyOpenFiles,
  kAccessDenied,      // no permission, read-only, or not a regular file
  kNoMemory,
  kBadFormat,         // a program that cannot be loaded
  kNoDevice,
  kNoMoreFiles,       // a directory search found nothing (more)
  kExists,            // an exclusive create found the name taken
  kNoSpace,           // the disk is full, or the file may grow no further
  kWriteProtected,
  kNotReady,
  kEndOfFile,         // a read or skip that needed bytes past the end
  kNotSupported,      // the host or its file system has no such thing (hard links)
  kLocked,            // another process holds the lock
  kFailure,           // anything else
};

class Status {
 public:
  Status() = default;
  static Status failure(Op op, Code code, std::string_view name, int host_code = 0);

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  Op op() const { return op_; }
  // The name the failed call was given (for a call on an open file, the
  // name it was opened with).
  const std::string& name() const { return name_; }
  // errno on POSIX, the DOS error code on DOS; 0 when the layer itself
  // decided (a short write, the end of a file).
  int host_code() const { return host_code_; }

  bool is_missing() const { return code_ == Code::kNotFound || code_ == Code::kPathNotFound; }

 private:
  Code code_ = Code::kOk;
  Op op_ = Op::kOpenRead;
  int host_code_ = 0;
  std::string name_;
};

}  // namespace platform
