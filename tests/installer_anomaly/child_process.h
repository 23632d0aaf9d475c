// Programs started and ended the hard way: in a directory of our choosing,
// under a file-size limit, or killed while they run.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace anomaly {

struct Child {
  pid_t pid = -1;
  int out_fd = -1;  // unnamed files that collect its output
  int err_fd = -1;
};

struct Ended {
  int status = -1;  // exit status, or -1 when a signal ended it
  int signal = 0;
  std::string out;
  std::string err;
};

// Starts `program` with `args` in `cwd`.  With a `file_size_limit` of zero or
// more it runs under that RLIMIT_FSIZE with SIGXFSZ ignored, so that a write
// past the limit fails as on a full disk.
Child start(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
            long file_size_limit = -1);

// Waits for the child to end and collects what it wrote.
Ended wait_for(Child& child);

}  // namespace anomaly
