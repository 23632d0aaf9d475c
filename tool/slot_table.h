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

// One value of every slot, at a fixed place in the slot's entry.  Values are
// read by index and written with set(): the table may lie outside the
// program's own memory, where no reference can point.
template <class T>
class Column {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4, "a far table holds 16- and 32-bit values");

 public:
  Column(platform::FarTable& entries, uint32_t offset) : entries_(entries), offset_(offset) {}
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;

  T operator[](size_t i) const {
    if constexpr (sizeof(T) == 2) {
      return static_cast<T>(entries_.get16(static_cast<uint32_t>(i), offset_));
    } else {
      return static_cast<T>(entries_.get32(static_cast<uint32_t>(i), offset_));
    }
  }
  void set(size_t i, T value) {
    if constexpr (sizeof(T) == 2) {
      entries_.set16(static_cast<uint32_t>(i), offset_, static_cast<uint16_t>(value));
    } else {
      entries_.set32(static_cast<uint32_t>(i), offset_, static_cast<uint32_t>(value));
    }
  }

 private:
  platform::FarTable& entries_;
  uint32_t offset_;
};

struct SlotTable {
  // An entry per slot: the six values below, in this order.
  static constexpr uint32_t kEntrySize = 16;

  size_t count = 0;
  platform::FarTable entries;
  Column<int16_t> source_widths{entries, 0};
  Column<int16_t> source_heights{entries, 2};
  Column<uint32_t> source_attributes{entries, 4};
  Column<int16_t> target_widths{entries, 8};
  Column<int16_t> target_heights{entries, 10};
  Column<uint32_t> target_attributes{entries, 12};

  // Every value 0.  False when memory runs out.
  bool allocate(size_t slot_count);
};

}  // namespace tilefix
