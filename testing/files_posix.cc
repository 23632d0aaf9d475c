// The POSIX half of testing/files.h: stamps and permission bits.
#include <fcntl.h>
#include <sys/stat.h>

#include "testing/files.h"

namespace test_support {

bool set_mtime(const std::filesystem::path& path, time_t seconds, long nanoseconds) {
  // The first entry is the access time, which UTIME_OMIT leaves as it is.
  struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

struct timespec mtime(const std::filesystem::path& path) {
  // Zeroed, so that a failed stat returns a zero time.
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtim;
}

mode_t mode(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Drops the file type, keeps set-id and sticky bits.
  return st.st_mode & 07777;
}

}  // namespace test_support
