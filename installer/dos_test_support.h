// Helpers for the tests of the installer's services: a scratch directory
// that is the current one while a test runs, files made and read by hand, and
// a screen that records its lines.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "installer/text_output.h"
#include "testing/temp_dir.h"

namespace test_support {

namespace fs = std::filesystem;

class RecordingOutput : public TextOutput {
 public:
  void write_text(std::string_view text) override { pending_ += text; }
  void write_line_end() override {
    lines.push_back(pending_);
    pending_.clear();
  }
  std::vector<std::string> lines;

 private:
  std::string pending_;
};

inline void write_file(const fs::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void set_mtime(const fs::path& p, time_t seconds, long nanoseconds) {
  struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

inline struct timespec mtime(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mtim;
}

inline mode_t mode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// A fresh directory, current while the test runs.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    old_cwd_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override { fs::current_path(old_cwd_); }
  TempDir temp_;
  fs::path root_;
  fs::path old_cwd_;
};

}  // namespace test_support
