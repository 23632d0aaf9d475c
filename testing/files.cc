/*
 * Small wrappers over streams and POSIX calls with which a test sets up a file and looks at it
 * again; they share no state.
 */
#include "testing/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

namespace test_support {

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // The flush belongs inside the check because the stream's destructor would swallow a late write
  // error; a failed open shows up here too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string content(std::filesystem::file_size(path), '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return content;
}

bool set_mtime(const std::filesystem::path& path, time_t seconds, long nanoseconds) {
  // The first entry is the access time, which UTIME_OMIT leaves as it is.
  struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

struct timespec mtime(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtim;
}

mode_t mode(const std::filesystem::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace test_support
