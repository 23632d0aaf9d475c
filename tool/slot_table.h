// What a run holds of every slot: the copy's sizes and attribute word, and
// those of the file it makes or compares with.  The tables are the largest
// memory the tool takes (32767 slots of 16 bytes, far more than a DOS
// program's 64 KiB segment), so they live in a platform::FarTable, and
// running out of memory is reported, not thrown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/far_table.h"

namespace tilefix {

// One value of every slot, in a table of its own, as the files keep them:
// the whole column a run of bytes, so that a part of it moves in one go.
// Values are read by index and written with set(): the table may lie
// outside the program's own memory, where no reference can point.
template <class T>
class Column {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4, "a far table holds 16- and 32-bit values");

 public:
  Column() = default;
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;

  bool allocate(size_t count) { return values_.allocate(static_cast<uint32_t>(count), sizeof(T)); }

  T operator[](size_t i) const {
    if constexpr (sizeof(T) == 2) {
      return static_cast<T>(values_.get16(static_cast<uint32_t>(i)));
    } else {
      return static_cast<T>(values_.get32(static_cast<uint32_t>(i)));
    }
  }
  void set(size_t i, T value) {
    if constexpr (sizeof(T) == 2) {
      values_.set16(static_cast<uint32_t>(i), static_cast<uint16_t>(value));
    } else {
      values_.set32(static_cast<uint32_t>(i), static_cast<uint32_t>(value));
    }
  }
  // Values `first` to `first + n - 1` as the little-endian bytes of the
  // files, to or from `bytes` (n * sizeof(T) of them).
  void get_bytes(size_t first, size_t n, uint8_t* bytes) const {
    values_.get_elements(static_cast<uint32_t>(first), static_cast<uint32_t>(n), bytes);
  }
  void set_bytes(size_t first, size_t n, const uint8_t* bytes) {
    values_.set_elements(static_cast<uint32_t>(first), static_cast<uint32_t>(n), bytes);
  }

 private:
  platform::FarTable values_;
};

struct SlotTable {
  // 16 bytes a slot in all.
  size_t count = 0;
  Column<int16_t> source_widths;
  Column<int16_t> source_heights;
  Column<uint32_t> source_attributes;
  Column<int16_t> target_widths;
  Column<int16_t> target_heights;
  Column<uint32_t> target_attributes;

  // Every value 0.  False when memory runs out.
  bool allocate(size_t slot_count);
  // How many pixel bytes slot i has in the copy.
  int64_t source_bytes(size_t i) const;
};

}  // namespace tilefix
