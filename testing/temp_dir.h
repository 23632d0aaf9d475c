// A scratch directory for one test, and what the tests ask of directories.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// A fresh directory from mkdtemp under $TMPDIR (or /tmp), known by its real
// path, removed with everything in it at the end, also where a test took
// away the owner's permissions.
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

}  // namespace test_support
