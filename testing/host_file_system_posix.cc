#include <sys/stat.h>

#include "platform/posix_file_system.h"
#include "testing/host_file_system.h"

namespace test_support {

const char* const kHostName = "Posix";

std::unique_ptr<platform::FileSystem> make_host_file_system(const std::string& root) {
  return std::make_unique<platform::PosixFileSystem>(root);
}

void make_read_only(const std::string& path) { ::chmod(path.c_str(), 0444); }

}  // namespace test_support
