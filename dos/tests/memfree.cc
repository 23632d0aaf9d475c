// MEMFREE: how much conventional memory a program gets, and what the
// programs that started it hold.  Writes "free N", the largest block that
// DOS could still give (function 48h) in bytes, then one "parent N" line per
// program up the chain of parents (PSP offset 16h), nearest first: the
// bytes of its block in DOS's memory control block.  To the file that the
// environment variable MEMFREE names, or to standard output without one.

#include <cstdint>
#include <string>

#include "dos/far_memory.h"
#include "dos/int21.h"
#include "dos/runtime.h"
#include "platform/dos_file_system.h"
#include "platform/dos_memory.h"
#include "platform/dos_programs.h"
#include "platform/text.h"

namespace {

constexpr int kMostParents = 8;

std::string bytes_line(const char* name, uint32_t paragraphs) {
  return std::string(name) + " " + platform::decimal(static_cast<int64_t>(paragraphs) * 16) + "\r\n";
}

// A block's size stands at offset 3 of its memory control block, the
// paragraph below it.
std::string parents() {
  std::string lines;
  uint16_t psp = dosrt::program_segment();
  for (int i = 0; i < kMostParents; ++i) {
    uint16_t parent = dosrt::far_read16(psp, 0x16);
    if (parent == 0 || parent == psp) break;
    lines += bytes_line("parent", dosrt::far_read16(static_cast<uint16_t>(parent - 1), 3));
    psp = parent;
  }
  return lines;
}

}  // namespace

int main(int, char**) {
  const std::string report = bytes_line("free", platform::dos_largest_block()) + parents();
  const std::string name = platform::dos_environment_value("MEMFREE");
  if (name.empty()) {
    dosrt::write_stdout(report);
    return 0;
  }
  platform::DosFileSystem files;
  platform::FilePtr file;
  if (!files.create(name, 0666, file).ok() || !file->write(report.data(), report.size()).ok() || !file->close().ok()) {
    return 1;
  }
  return 0;
}
