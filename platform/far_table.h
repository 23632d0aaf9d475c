// A table of fixed-size elements that may be larger than a DOS program's
// 64 KiB segment (the tool's 32767 slots of 16 bytes take 512 KiB): in DOS's
// memory outside the segment on DOS, an ordinary heap array elsewhere.
// Values are read and written by element and byte offset within it, little
// endian on every host; a new table is all zeros.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class FarTable {
 public:
  FarTable() = default;
  FarTable(const FarTable&) = delete;
  FarTable& operator=(const FarTable&) = delete;
  ~FarTable();

  // Room for `count` elements of `element_size` bytes, all zero; false when
  // the memory is not there (any table held before is given back first).
  bool allocate(uint32_t count, uint32_t element_size);
  void release();

  uint32_t count() const { return count_; }
  uint32_t element_size() const { return element_size_; }

  // The value at byte `offset` of element `index`.  A value that does not
  // lie inside the table reads as 0 and is not written: memory past a DOS
  // block belongs to DOS.
  uint16_t get16(uint32_t index, uint32_t offset = 0) const;
  uint32_t get32(uint32_t index, uint32_t offset = 0) const;
  void set16(uint32_t index, uint32_t offset, uint16_t value);
  void set32(uint32_t index, uint32_t offset, uint32_t value);
  void set16(uint32_t index, uint16_t value) { set16(index, 0, value); }
  void set32(uint32_t index, uint32_t value) { set32(index, 0, value); }

  // Elements `first` to `first + n - 1` whole, as the bytes that hold them
  // (little endian), to or from `bytes`: one move for a whole part of a
  // table, where one value at a time would cost a call each.  Elements
  // outside the table are not moved (their bytes read as 0).
  void get_elements(uint32_t first, uint32_t n, uint8_t* bytes) const;
  void set_elements(uint32_t first, uint32_t n, const uint8_t* bytes);

  // `n` little-endian values of `width` bytes (2 or 4) from byte `at` of a
  // table of bytes (element size 1), to or from an array of the host's own
  // uint16_t or uint32_t: one move where the host keeps numbers in the
  // table's order.  The values lie inside the table: the caller keeps them
  // there.
  void get_values(uint32_t at, uint32_t n, uint32_t width, void* values) const;
  void set_values(uint32_t at, uint32_t n, uint32_t width, const void* values);

 private:
  // Whether `width` bytes at `offset` of element `index` lie inside; the
  // byte position in `position`.
  bool locate(uint32_t index, uint32_t offset, uint32_t width, uint32_t& position) const;

  // The streams move parts of a table between it and their blocks.
  friend class StreamBlock;

  uint32_t count_ = 0;
  uint32_t element_size_ = 0;
  // The table's memory, each host's file using its own kind: an array of
  // the program's own (null when none), or on DOS the segment of a block of
  // DOS's memory (0 when none).
  [[maybe_unused]] uint8_t* bytes_ = nullptr;
  [[maybe_unused]] uint16_t segment_ = 0;
};

// How many of `n` elements from `first` on lie inside a table of `count`.
inline uint32_t elements_inside(uint32_t first, uint32_t n, uint32_t count) {
  if (first >= count) return 0;
  return n < count - first ? n : count - first;
}

inline bool FarTable::locate(uint32_t index, uint32_t offset, uint32_t width, uint32_t& position) const {
  if (index >= count_ || offset > element_size_ || width > element_size_ - offset) return false;
  position = index * element_size_ + offset;
  return true;
}

}  // namespace platform
