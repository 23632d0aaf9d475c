// FarTable in a block of DOS memory (function 48h).

#include "platform/far_table.h"

#include "dos/int21.h"
#include "platform/dos_memory.h"

namespace platform {

namespace {

// Zeros `paragraphs` paragraphs from `segment` on with rep stosl, 32 KiB at
// a time: a far write for each value took longer than the run's work.
void zero(uint16_t segment, uint32_t paragraphs) {
  // Counted in paragraphs: 32 KiB is 2048 of them. A pass this short keeps di, which starts at 0
  // each time, inside one 64 KiB segment; the passes advance by segment instead.
  constexpr uint32_t kStep = 32 * 1024 / 16;
  for (uint32_t done = 0; done < paragraphs; done += kStep) {
    // Units of four bytes, four to a paragraph. For 5000 paragraphs the passes cover 2048, 2048
    // and 904, so the last one stores 3616 units.
    uint32_t words = (paragraphs - done < kStep ? paragraphs - done : kStep) * 4;
    uint32_t di = 0;
    // es is borrowed for the target block and must come back unchanged, as the compiled code
    // around it relies on its value. The store moves di and counts cx down, so both are in-out
    // operands.
    asm volatile(
        "pushw %%es\n\t"
        "movw %w[es], %%es\n\t"
        "xorl %%eax, %%eax\n\t"
        "rep stosl %%eax, %%es:(%%di)\n\t"
        "popw %%es"
        : "+D"(di), "+c"(words)
        : [es] "r"(static_cast<uint16_t>(segment + done))
        : "eax", "memory");
  }
}

}  // namespace

FarTable::~FarTable() { release(); }

bool FarTable::allocate(uint32_t count, uint32_t element_size) {
  // Done before any check, so every failure below leaves an empty table whose count of 0 makes
  // locate refuse all access.
  release();
  // Widened first, since a 32-bit product could wrap and pass for a small size.
  uint64_t bytes = static_cast<uint64_t>(count) * element_size;
  // Rounded up to whole paragraphs: 5 elements of 2 bytes are 10 bytes and take one.
  uint64_t paragraphs = (bytes + 15) / 16;
  // The real-mode address space ends at 1 MiB: 65535 paragraphs is beyond
  // any block DOS can give.
  if (paragraphs == 0 || paragraphs > 0xFFFF) return false;
  uint16_t segment = 0;
  if (dos_allocate(static_cast<uint16_t>(paragraphs), segment) != 0) return false;
  zero(segment, static_cast<uint32_t>(paragraphs));
  segment_ = segment;
  count_ = count;
  element_size_ = element_size;
  return true;
}

void FarTable::release() {
  // Segment 0 means no block, so releasing twice, or destroying a released table, frees nothing a
  // second time.
  if (segment_ != 0) dos_free(segment_);
  segment_ = 0;
  count_ = 0;
  element_size_ = 0;
}

uint16_t FarTable::get16(uint32_t index, uint32_t offset) const {
  uint32_t at;
  // The position is set only when locate succeeds, so it must not be used on the other branch.
  return locate(index, offset, 2, at) ? far_get16(segment_, at) : 0;
}

uint32_t FarTable::get32(uint32_t index, uint32_t offset) const {
  uint32_t at;
  return locate(index, offset, 4, at) ? far_get32(segment_, at) : 0;
}

void FarTable::set16(uint32_t index, uint32_t offset, uint16_t value) {
  uint32_t at;
  if (locate(index, offset, 2, at)) far_set16(segment_, at, value);
}

void FarTable::set32(uint32_t index, uint32_t offset, uint32_t value) {
  uint32_t at;
  if (locate(index, offset, 4, at)) far_set32(segment_, at, value);
}

void FarTable::get_elements(uint32_t first, uint32_t n, uint8_t* bytes) const {
  uint32_t inside = elements_inside(first, n, count_);
  // A linear byte position, split below into paragraphs and a remainder: 0x12345 becomes segment +
  // 0x1234, offset 5. The buffer is addressed by a near offset, so it has to lie in the program's
  // own segment.
  uint32_t at = first * element_size_;
  if (inside > 0) {
    dosrt::far_copy(static_cast<uint16_t>(segment_ + (at >> 4)), static_cast<uint16_t>(at & 15),
                    dosrt::program_segment(), dosrt::near_offset(bytes), inside * element_size_);
  }
  // Fills the part of the buffer that stands for elements past the end.
  for (uint32_t k = inside * element_size_; k < n * element_size_; ++k) bytes[k] = 0;
}

void FarTable::set_elements(uint32_t first, uint32_t n, const uint8_t* bytes) {
  uint32_t inside = elements_inside(first, n, count_);
  uint32_t at = first * element_size_;
  if (inside > 0) {
    dosrt::far_copy(dosrt::program_segment(), dosrt::near_offset(bytes), static_cast<uint16_t>(segment_ + (at >> 4)),
                    static_cast<uint16_t>(at & 15), inside * element_size_);
  }
}

// The table keeps numbers as the 386 does: values move as they are.
void FarTable::get_values(uint32_t at, uint32_t n, uint32_t width, void* values) const {
  // No locate here: a range past the end would reach memory outside the block.
  dosrt::far_copy(static_cast<uint16_t>(segment_ + (at >> 4)), static_cast<uint16_t>(at & 15), dosrt::program_segment(),
                  dosrt::near_offset(values), n * width);
}

void FarTable::set_values(uint32_t at, uint32_t n, uint32_t width, const void* values) {
  dosrt::far_copy(dosrt::program_segment(), dosrt::near_offset(values), static_cast<uint16_t>(segment_ + (at >> 4)),
                  static_cast<uint16_t>(at & 15), n * width);
}

}  // namespace platform
