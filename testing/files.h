// Files made and looked at by hand in the tests, apart from the code under
// test: contents, modification times, permission bits.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <string>

namespace test_support {

// Both throw std::runtime_error when the file cannot be written or read.
void write_file(const std::filesystem::path& path, const std::string& content);
std::string read_file(const std::filesystem::path& path);

// POSIX only (testing/files_posix.cc).
// Sets the modification time; false when that failed.
bool set_mtime(const std::filesystem::path& path, time_t seconds, long nanoseconds);
// The modification time, zero when the file cannot be looked at.
struct timespec mtime(const std::filesystem::path& path);
// The permission bits (07777), zero when the file cannot be looked at.
mode_t mode(const std::filesystem::path& path);

}  // namespace test_support
