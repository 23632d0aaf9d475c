// SCRDUMP FILE: writes the 80x25 colour text screen (4000 bytes from
// B800:0000, a character then its attribute per cell, row by row) to FILE,
// for tests that look at what a program drew.

#include <cstdint>

#include "dos/far_memory.h"
#include "dos/runtime.h"
#include "platform/dos_file_system.h"

namespace {

constexpr uint16_t kTextScreen = 0xB800;
constexpr uint16_t kScreenBytes = 80 * 25 * 2;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    dosrt::write_stdout("Usage: SCRDUMP FILE\r\n");
    return 1;
  }
  static uint8_t cells[kScreenBytes];
  for (uint16_t i = 0; i < kScreenBytes; ++i) cells[i] = dosrt::far_read8(kTextScreen, i);
  platform::DosFileSystem files;
  platform::FilePtr file;
  platform::Status s = files.create(argv[1], 0666, file);
  if (s.ok()) s = file->write(cells, sizeof cells);
  if (s.ok()) s = file->close();
  if (!s.ok()) {
    dosrt::write_stdout("Error: couldn't write the screen to the file.\r\n");
    return 1;
  }
  return 0;
}
