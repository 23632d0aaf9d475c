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
// outside the program's own memory, where no reference can point.  The runs
// go through the slots in order, so a column keeps a few values from the
// last one asked for in its own memory, written back when the run moves
// past them: a value of the table far away costs a DOS program dozens of
// instructions, one of these a few.
// The values of one column, 16 or 32 bits wide, kept as the host's numbers
// of up to `width` bytes.
class ColumnValues {
 public:
  // The column is one value of `width` bytes for each slot of `table`
  // (16 bytes a slot), from byte `per_slot` times the slot count on; the
  // table outlives it.
  void attach(platform::FarTable& table, uint32_t per_slot, uint32_t width);
  // 0 past the end of the column.
  uint32_t get(size_t i) const;
  // Values `first` to `first + n - 1` (n at most 16, inside the column) to
  // `values`.
  void get_many(size_t first, size_t n, uint32_t* values) const;
  // Past the end of the column, nothing.
  void set(size_t i, uint32_t value);
  // Values `first` to `first + n - 1` of the column as the little-endian
  // bytes of the files, to or from `bytes`.
  void get_bytes(size_t first, size_t n, uint8_t* bytes) const;
  void set_bytes(size_t first, size_t n, const uint8_t* bytes);

 private:
  static constexpr size_t kNear = 16;

  uint32_t at(size_t i) const { return base_ + static_cast<uint32_t>(i) * width_; }
  size_t inside(size_t first, size_t n) const;
  // The values from i on in near_; false when i is past the end.
  bool cache(size_t i) const;
  void write_back() const;

  // A const column still writes its newer values back: they are its own.
  platform::FarTable* table_ = nullptr;
  uint32_t base_ = 0;
  uint32_t width_ = 2;
  size_t count_ = 0;
  // The value of slot first_ + k, for k below cached_, in the member of
  // the column's width; dirty_ when one of them is newer than the table's.
  mutable union {
    uint16_t narrow[kNear];
    uint32_t wide[kNear];
  } near_;
  mutable size_t first_ = 0;
  mutable size_t cached_ = 0;
  mutable bool dirty_ = false;
};

template <class T>
class Column {
  static_assert(sizeof(T) == 2 || sizeof(T) == 4, "a far table holds 16- and 32-bit values");

 public:
  Column() = default;
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;

  void attach(platform::FarTable& table, uint32_t per_slot) { values_.attach(table, per_slot, sizeof(T)); }
  const ColumnValues& values() const { return values_; }
  T operator[](size_t i) const { return static_cast<T>(values_.get(i)); }
  void set(size_t i, T value) { values_.set(i, static_cast<uint32_t>(value)); }
  void get_bytes(size_t first, size_t n, uint8_t* bytes) const { values_.get_bytes(first, n, bytes); }
  void set_bytes(size_t first, size_t n, const uint8_t* bytes) { values_.set_bytes(first, n, bytes); }

 private:
  ColumnValues values_;
};

// One slot's values in both files.
struct Slot {
  int16_t source_width;
  int16_t source_height;
  uint32_t source_attribute;
  int16_t target_width;
  int16_t target_height;
  uint32_t target_attribute;
};

struct SlotTable {
  // 16 bytes a slot in all, in one table: one block of DOS's memory, one
  // call to take it.
  size_t count = 0;
  platform::FarTable storage;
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

// Reads the slots of a table in order, a block of them at a time into the
// program's own memory: a DOS program pays dozens of instructions for each
// value it asks a column for, and a few for each of a block.  For a run
// that does not change the table while it reads.
class SlotCursor {
 public:
  explicit SlotCursor(const SlotTable& slots) : slots_(slots) {}
  SlotCursor(const SlotCursor&) = delete;
  SlotCursor& operator=(const SlotCursor&) = delete;

  // Slot i of the table (i below its count).
  const Slot& get(size_t i) {
    if (i - first_ >= count_) fill(i);
    return rows_[i - first_];
  }

 private:
  static constexpr size_t kBlock = 16;
  void fill(size_t i);

  const SlotTable& slots_;
  Slot rows_[kBlock];
  size_t first_ = 0;
  size_t count_ = 0;
};

}  // namespace tilefix
