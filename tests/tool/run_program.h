// Runs a built program the way a shell would, in a directory of our choice,
// and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace blackbox {

struct RunResult {
  int status = -1;    // exit status, or -1 when the program did not exit normally
  int signal = 0;     // the signal that ended it, if one did
  std::string out;    // everything written to standard output
  std::string err;    // everything written to standard error
};

// Starts `program` with `args` in directory `cwd` and waits for it.  With a
// `file_size_limit` of zero or more the child runs under that RLIMIT_FSIZE and
// ignores SIGXFSZ, so a write past the limit fails with EFBIG as on a full disk.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, long file_size_limit = -1);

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

// The names in `dir`, sorted.
std::vector<std::string> list_dir(const std::string& dir);

}  // namespace blackbox
