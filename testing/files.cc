/*
 * Writes and reads whole files in binary mode, so that tests see the exact bytes.
 */
#include "testing/files.h"

#include <fstream>
#include <stdexcept>

namespace test_support {

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Buffered bytes may fail only now, and the destructor would hide that.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // For a missing file file_size throws filesystem_error, which is a runtime_error too.
  std::string content(std::filesystem::file_size(path), '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return content;
}

}  // namespace test_support
