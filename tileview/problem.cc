/*
 * Words what went wrong for the one line on the error stream. describe turns a host status into a
 * phrase, read_problem tells a file that ends too soon from one that cannot be read, and
 * problem_line puts the program and the file in front of the result.
 */
#include "tileview/problem.h"

#include "platform/text.h"

namespace tileview {

// An empty `plural` means the noun with an "s": 0 gives "0 slots" and 1 gives "1 slot". A noun
// such as "entry" needs its plural passed in.
std::string counted(int64_t n, const std::string& noun, const std::string& plural) {
  return platform::decimal(n) + " " + (n == 1 ? noun : plural.empty() ? noun + "s" : plural);
}

std::string problem_line(const Problem& problem) { return "tileview: " + problem.file + ": " + problem.what; }

std::string describe(const platform::Status& status) {
  using platform::Code;
  // Without a default label, a compiler that checks switches can point out a Code added later.
  // kFailure and any value not listed fall through to the general text at the end.
  switch (status.code()) {
    case Code::kOk:
      return "no error";
    case Code::kNotFound:
      return "no such file";
    case Code::kPathNotFound:
      return "no such directory";
    case Code::kTooManyOpenFiles:
      return "too many open files";
    case Code::kAccessDenied:
      return "access denied, or not a regular file";
    case Code::kNoMemory:
      return "out of memory";
    case Code::kBadFormat:
      return "bad format";
    case Code::kNoDevice:
      return "no such device";
    case Code::kNoMoreFiles:
      return "no more files";
    case Code::kExists:
      return "the name is taken";
    case Code::kNoSpace:
      return "no space left";
    case Code::kWriteProtected:
      return "write-protected";
    case Code::kNotReady:
      return "device not ready";
    case Code::kEndOfFile:
      return "end of file";
    case Code::kNotSupported:
      return "not supported here";
    case Code::kLocked:
      return "in use by another process";
    case Code::kFailure:
      break;
  }
  return "input/output error";
}

Problem read_problem(const std::string& file, const platform::Status& read, const std::string& inside) {
  if (read.code() == platform::Code::kEndOfFile) return {file, "truncated inside " + inside};
  return {file, "cannot read it: " + describe(read)};
}

}  // namespace tileview
