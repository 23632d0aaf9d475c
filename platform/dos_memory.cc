#include "platform/dos_memory.h"

#include "dos/int21.h"

namespace platform {

int dos_allocate(uint16_t paragraphs, uint16_t& segment) {
  dosrt::Registers r = dosrt::registers_for(0x4800);
  r.bx = paragraphs;
  if (!dosrt::int21(r)) return r.ax;
  segment = r.ax;
  return 0;
}

void dos_free(uint16_t segment) {
  dosrt::Registers r = dosrt::registers_for(0x4900);
  r.es = segment;
  dosrt::int21(r);
}

// Asking for all of memory fails and says how much there is.
uint16_t dos_largest_block() {
  dosrt::Registers r = dosrt::registers_for(0x4800);
  r.bx = 0xFFFF;
  if (dosrt::int21(r)) {
    dos_free(r.ax);
    return 0xFFFF;
  }
  return r.bx;
}

}  // namespace platform
