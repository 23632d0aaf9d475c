// FarTable as an ordinary heap array: hosts without segments need nothing
// more.

#include "platform/far_table.h"

#include <cstring>
#include <new>

namespace platform {

FarTable::~FarTable() { release(); }

bool FarTable::allocate(uint32_t count, uint32_t element_size) {
  // Gives the old array back first, so a refused or failed request leaves the table empty, not as
  // it was.
  release();
  uint64_t bytes = static_cast<uint64_t>(count) * element_size;
  // Positions within the table are 32-bit.
  if (bytes == 0 || bytes > 0xFFFFFFFFull) return false;
  // The trailing parentheses zero the array; nothrow turns a lack of memory into null, reported as
  // false.
  bytes_ = new (std::nothrow) uint8_t[bytes]();
  if (!bytes_) return false;
  count_ = count;
  element_size_ = element_size;
  return true;
}

void FarTable::release() {
  // Deleting null does nothing, so this can run repeatedly and again from the destructor.
  delete[] bytes_;
  bytes_ = nullptr;
  count_ = 0;
  element_size_ = 0;
}

// Byte by byte, little endian, whatever the host's own order.
uint16_t FarTable::get16(uint32_t index, uint32_t offset) const {
  uint32_t at;
  if (!locate(index, offset, 2, at)) return 0;
  return static_cast<uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
}

uint32_t FarTable::get32(uint32_t index, uint32_t offset) const {
  uint32_t at;
  if (!locate(index, offset, 4, at)) return 0;
  // The check above covers all four bytes, so neither half can fall outside and read as 0 by
  // itself.
  return get16(index, offset) | (static_cast<uint32_t>(get16(index, offset + 2)) << 16);
}

void FarTable::set16(uint32_t index, uint32_t offset, uint16_t value) {
  uint32_t at;
  if (!locate(index, offset, 2, at)) return;
  bytes_[at] = static_cast<uint8_t>(value);
  bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
}

void FarTable::set32(uint32_t index, uint32_t offset, uint32_t value) {
  uint32_t at;
  // Checked for the whole value before either half is written. With 4-byte elements, offset 2
  // would otherwise let set16 store the low half and drop the high one.
  if (!locate(index, offset, 4, at)) return;
  set16(index, offset, static_cast<uint16_t>(value));
  set16(index, offset + 2, static_cast<uint16_t>(value >> 16));
}

void FarTable::get_elements(uint32_t first, uint32_t n, uint8_t* bytes) const {
  uint32_t inside = elements_inside(first, n, count_);
  // Skipped when nothing lies inside, as bytes_ may then be null, which memcpy must not be given.
  // When it runs, first is below count_, so the product fits 32 bits.
  if (inside > 0) std::memcpy(bytes, bytes_ + first * element_size_, inside * element_size_);
  // With 5 elements of 2 bytes, asking for 4 from element 3 copies 4 bytes and zeros the other 4.
  std::memset(bytes + inside * element_size_, 0, (n - inside) * element_size_);
}

void FarTable::set_elements(uint32_t first, uint32_t n, const uint8_t* bytes) {
  uint32_t inside = elements_inside(first, n, count_);
  if (inside > 0) std::memcpy(bytes_ + first * element_size_, bytes, inside * element_size_);
}

namespace {

// How many values of `width` bytes from byte `at` on lie wholly inside a
// table of `bytes` bytes, at most n.
uint32_t values_inside(uint32_t at, uint32_t n, uint32_t width, uint32_t bytes) {
  // Tested before the subtraction, which would wrap for a position past the end. The division
  // drops a partial value: 10 bytes, position 4 and width 4 leave 6 bytes, room for one.
  if (at >= bytes) return 0;
  uint32_t fit = (bytes - at) / width;
  return n < fit ? n : fit;
}

// Without an array nothing is moved. Entries of `values` beyond those inside the table keep what
// they held.
template <class T>
void get_from(const uint8_t* table, uint32_t bytes, uint32_t at, uint32_t n, T* values) {
  uint32_t inside = table ? values_inside(at, n, sizeof(T), bytes) : 0;
  for (uint32_t k = 0; k < inside; ++k) {
    T v = 0;
    // Runs from the highest byte down, each step making room for the next: 44 33 22 11 in the
    // table becomes 0x11223344.
    for (uint32_t b = sizeof(T); b-- > 0;) v = static_cast<T>((v << 8) | table[at + k * sizeof(T) + b]);
    values[k] = v;
  }
}

template <class T>
void set_in(uint8_t* table, uint32_t bytes, uint32_t at, uint32_t n, const T* values) {
  uint32_t inside = table ? values_inside(at, n, sizeof(T), bytes) : 0;
  for (uint32_t k = 0; k < inside; ++k) {
    T v = values[k];
    // The mirror of get_from: the lowest byte goes out first, then the value shifts down.
    for (uint32_t b = 0; b < sizeof(T); ++b, v = static_cast<T>(v >> 8)) {
      table[at + k * sizeof(T) + b] = static_cast<uint8_t>(v);
    }
  }
}

}  // namespace

void FarTable::get_values(uint32_t at, uint32_t n, uint32_t width, void* values) const {
  // Width picks the host type; anything but 2 is handled as 4. The byte count cannot wrap, because
  // allocate refuses tables beyond 32 bits.
  if (width == 2) {
    get_from(bytes_, count_ * element_size_, at, n, static_cast<uint16_t*>(values));
  } else {
    get_from(bytes_, count_ * element_size_, at, n, static_cast<uint32_t*>(values));
  }
}

void FarTable::set_values(uint32_t at, uint32_t n, uint32_t width, const void* values) {
  if (width == 2) {
    set_in(bytes_, count_ * element_size_, at, n, static_cast<const uint16_t*>(values));
  } else {
    set_in(bytes_, count_ * element_size_, at, n, static_cast<const uint32_t*>(values));
  }
}

}  // namespace platform
