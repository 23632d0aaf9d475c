// Programs started the way the tests need them: in a directory of the test's
// choosing, under a file-size limit, with a given environment and input,
// killed while they run, and what they wrote and how they ended.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct Launch {
  std::string cwd{};  // empty: this process's
  // Zero or more: the child runs under that RLIMIT_FSIZE with SIGXFSZ
  // ignored, so that a write past the limit fails with EFBIG as on a full disk.
  long file_size_limit = -1;
  std::vector<std::string> env{};  // "NAME=value" entries over this process's environment
  bool only_env = false;           // `env` is the child's whole environment
  std::optional<std::string> input{};  // fed to it through a pipe; unset: /dev/null
  bool merge_err = false;  // standard error into `out`, in the order the child wrote
};

struct Child {
  pid_t pid = -1;
  // Our ends of pipes: a file-size limit does not apply to a pipe, so the
  // child can still report a write that the limit stopped.
  int in_fd = -1;
  int out_fd = -1;
  int err_fd = -1;
  std::string input{};
};

struct Ended {
  int status = -1;  // exit status, or -1 when a signal ended it
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// Starts `program` with `args`; a program named without a slash is looked for
// along the child's PATH.  The child gets SIGPIPE as default.  Throws
// std::runtime_error when the program cannot be started (no such program, no
// such directory), which the child's status would not tell from its own
// failure.
Child start(const std::string& program, const std::vector<std::string>& args, const Launch& how = {});

// Feeds the child its input and collects what it writes until it ends, and
// how it ended.
Ended wait_for(Child& child);

Ended run(const std::string& program, const std::vector<std::string>& args, const Launch& how = {});

}  // namespace test_support
