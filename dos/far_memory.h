// Reading and writing memory outside the program's 64 KiB segment, at
// segment:offset.  GCC's __seg_fs/__seg_gs address spaces exist in C only,
// so these load FS in inline asm: no code GCC makes and no DOS or BIOS call
// the kit uses relies on FS keeping a value.
#pragma once

#include <cstdint>

namespace dosrt {

inline uint8_t far_read8(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
               : "=q"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset)));
  return value;
}

inline uint16_t far_read16(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %0"
               : "=r"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset)));
  return value;
}

inline uint32_t far_read32(uint16_t segment, uint16_t offset) {
  uint32_t value;
  asm volatile("movw %w1, %%fs\n\tmovl %%fs:(%k2), %0"
               : "=r"(value)
               : "r"(segment), "r"(static_cast<uint32_t>(offset)));
  return value;
}

inline void far_write8(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
               : "memory");
}

inline void far_write16(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
               : "memory");
}

inline void far_write32(uint16_t segment, uint16_t offset, uint32_t value) {
  asm volatile("movw %w0, %%fs\n\tmovl %k2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(static_cast<uint32_t>(offset)), "r"(value)
               : "memory");
}

// `n` bytes (below 64 KiB, in one window each) from `from_segment:from` to
// `to_segment:to`: four a step with rep movsl, then the rest.  ES holds the
// destination for the move and is put back; FS holds the source.
inline void far_copy(uint16_t from_segment, uint16_t from, uint16_t to_segment, uint16_t to, uint32_t n) {
  uint32_t words = n / 4, bytes = n % 4;
  uint32_t si = from, di = to;
  asm volatile(
      // The bytes' count read before the push: a stack operand addressed
      // through ESP is off by the pushed ES after it.
      "movl %[bytes], %%eax\n\t"
      "pushw %%es\n\t"
      "movw %w[fs], %%fs\n\t"
      "movw %w[es], %%es\n\t"
      "rep movsl %%fs:(%%si), %%es:(%%di)\n\t"
      "movl %%eax, %%ecx\n\t"
      "rep movsb %%fs:(%%si), %%es:(%%di)\n\t"
      "popw %%es"
      : "+S"(si), "+D"(di), "+c"(words)
      : [fs] "r"(from_segment), [es] "r"(to_segment), [bytes] "m"(bytes)
      : "eax", "memory");
}

}  // namespace dosrt
