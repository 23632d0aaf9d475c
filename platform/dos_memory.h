// Memory outside the program's 64 KiB segment: blocks of DOS's own memory
// (function 48h), named by their segment, and reading and writing them at a
// byte offset from the block's start.  The start-up code gave back all
// memory past the program's segment, so these have it to hand out.
#pragma once

#include <cstdint>

#include "dos/far_memory.h"

namespace platform {

// A block of `paragraphs` 16-byte units: 0 and its segment, or the DOS error
// code (8: not enough memory).
int dos_allocate(uint16_t paragraphs, uint16_t& segment);
// Gives a block of dos_allocate back.
void dos_free(uint16_t segment);
// The paragraphs of the largest block dos_allocate could give now.
uint16_t dos_largest_block();

// Values at byte `offset` of the block at `segment`; the segment moves on by
// one per 16 bytes, so one block may span several 64 KiB windows.
inline uint16_t far_get16(uint16_t segment, uint32_t offset) {
  return dosrt::far_read16(static_cast<uint16_t>(segment + (offset >> 4)), static_cast<uint16_t>(offset & 15));
}
inline uint32_t far_get32(uint16_t segment, uint32_t offset) {
  return dosrt::far_read32(static_cast<uint16_t>(segment + (offset >> 4)), static_cast<uint16_t>(offset & 15));
}
inline void far_set16(uint16_t segment, uint32_t offset, uint16_t value) {
  dosrt::far_write16(static_cast<uint16_t>(segment + (offset >> 4)), static_cast<uint16_t>(offset & 15), value);
}
inline void far_set32(uint16_t segment, uint32_t offset, uint32_t value) {
  dosrt::far_write32(static_cast<uint16_t>(segment + (offset >> 4)), static_cast<uint16_t>(offset & 15), value);
}

}  // namespace platform
