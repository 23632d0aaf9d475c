// LIMIT: the least a real-mode program must do to move a tile file's bytes
// through DOS, for bench/dos_bench.sh to set TILEFIX.EXE against.
//   LIMIT copy FROM TO   copies FROM to a new file TO in 60 KiB blocks
//   LIMIT read A B       reads all of A, then all of B, in 60 KiB blocks
// The blocks are one far buffer from function 48h, read into and written
// from by DOS itself: no byte passes through the program's own memory.
// Prints nothing but a line when a call fails (status 1).
#include <cstdint>
#include <string_view>

#include "dos/int21.h"
#include "dos/runtime.h"
#include "platform/dos_memory.h"

namespace {

constexpr uint16_t kBlockBytes = 60 * 1024;

using dosrt::Registers;

uint16_t open_file(const char* name, uint16_t ax) {
  Registers r = dosrt::registers_for(ax);
  r.dx = dosrt::near_offset(name);
  if (!dosrt::int21(r)) dosrt::fail("cannot open a file");
  return r.ax;
}

uint16_t transfer(uint16_t function, uint16_t handle, uint16_t segment, uint16_t size) {
  Registers r = dosrt::registers_for(function);
  r.bx = handle;
  r.cx = size;
  r.dx = 0;
  r.ds = segment;
  if (!dosrt::int21(r)) dosrt::fail("a read or write failed");
  return r.ax;
}

void close_file(uint16_t handle) {
  Registers r = dosrt::registers_for(0x3E00);
  r.bx = handle;
  dosrt::int21(r);
}

void read_all(const char* name, uint16_t segment) {
  uint16_t in = open_file(name, 0x3D00);
  while (transfer(0x3F00, in, segment, kBlockBytes) > 0) {
  }
  close_file(in);
}

}  // namespace

int main(int argc, char** argv) {
  uint16_t segment = 0;
  if (platform::dos_allocate(kBlockBytes / 16, segment) != 0) dosrt::fail("out of memory");
  if (argc == 4 && std::string_view(argv[1]) == "copy") {
    uint16_t in = open_file(argv[2], 0x3D00);
    Registers r = dosrt::registers_for(0x3C00);
    r.dx = dosrt::near_offset(argv[3]);
    if (!dosrt::int21(r)) dosrt::fail("cannot create the copy");
    uint16_t out = r.ax;
    for (uint16_t got; (got = transfer(0x3F00, in, segment, kBlockBytes)) > 0;) {
      if (transfer(0x4000, out, segment, got) != got) dosrt::fail("the disk is full");
    }
    close_file(out);
    close_file(in);
  } else if (argc == 4 && std::string_view(argv[1]) == "read") {
    read_all(argv[2], segment);
    read_all(argv[3], segment);
  } else {
    dosrt::fail("usage: LIMIT copy FROM TO | LIMIT read A B");
  }
  platform::dos_free(segment);
  return 0;
}
