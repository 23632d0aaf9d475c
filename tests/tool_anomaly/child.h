// The built TILEFIX started the hard way: in a game directory of our choosing,
// under a file-size limit, or killed while it runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tool_anomaly {

struct Child {
  pid_t pid = -1;
  int out_fd = -1;  // read ends of pipes: a file-size limit does not apply to them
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

// Collects what the child writes until it ends, and how it ended.
Ended wait_for(Child& child);

// A fresh directory from mkdtemp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The names in `dir`, hidden ones included, sorted.
std::vector<std::string> list_dir(const std::string& dir);

}  // namespace tool_anomaly
