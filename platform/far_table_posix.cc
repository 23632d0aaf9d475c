// FarTable as an ordinary heap array: hosts without segments need nothing
// more.

#include "platform/far_table.h"

#include <cstring>
#include <new>

namespace platform {

FarTable::~FarTable() = default;

bool FarTable::allocate(uint32_t count, uint32_t element_size) {
  release();
  uint64_t bytes = static_cast<uint64_t>(count) * element_size;
  // Positions within the table are 32-bit.
  if (bytes == 0 || bytes > 0xFFFFFFFFull) return false;
  bytes_.reset(new (std::nothrow) uint8_t[bytes]());
  if (!bytes_) return false;
  count_ = count;
  element_size_ = element_size;
  return true;
}

void FarTable::release() {
  bytes_.reset();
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
  if (!locate(index, offset, 4, at)) return;
  set16(index, offset, static_cast<uint16_t>(value));
  set16(index, offset + 2, static_cast<uint16_t>(value >> 16));
}

void FarTable::get_elements(uint32_t first, uint32_t n, uint8_t* bytes) const {
  uint32_t inside = elements_inside(first, n, count_);
  if (inside > 0) std::memcpy(bytes, bytes_.get() + first * element_size_, inside * element_size_);
  std::memset(bytes + inside * element_size_, 0, (n - inside) * element_size_);
}

void FarTable::set_elements(uint32_t first, uint32_t n, const uint8_t* bytes) {
  uint32_t inside = elements_inside(first, n, count_);
  if (inside > 0) std::memcpy(bytes_.get() + first * element_size_, bytes, inside * element_size_);
}

}  // namespace platform
