/*
 * Makes a chain of directories by relative names, entering each one, then undoes it from the
 * inside out. The current directory is state of the whole process, so other code sees the change
 * while the object lives.
 */
#include "testing/deep_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace test_support {

DeepDirectory::DeepDirectory(const std::string& under) : step_(200, 'd') {
  back_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (back_ < 0 || ::chdir(under.c_str()) != 0) return;
  std::error_code ec;
  // Each step adds 201 characters with its slash: from a path of 10 and a PATH_MAX of 4096, 21
  // steps reach 4231.
  while (std::filesystem::current_path(ec).string().size() <= PATH_MAX) {
    if (ec || ::mkdir(step_.c_str(), 0755) != 0 || ::chdir(step_.c_str()) != 0) return;
    ++depth_;
  }
  entered_ = true;
}

DeepDirectory::~DeepDirectory() {
  if (entered_) {
    // Gathered first, so that nothing is removed while the directory is being read.
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir("."), ::closedir);
    while (const dirent* e = d ? ::readdir(d.get()) : nullptr) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    for (const std::string& name : names) ::unlink(name.c_str());
  }
  for (; depth_ > 0; --depth_) {
    if (::chdir("..") != 0 || ::rmdir(step_.c_str()) != 0) break;
  }
  // A test that cannot get back would run every later one in the wrong place.
  if (back_ >= 0 && ::fchdir(back_) != 0) std::abort();
  if (back_ >= 0) ::close(back_);
}

}  // namespace test_support
