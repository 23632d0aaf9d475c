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
// of up to `width` bytes.  A value at a time costs a DOS program dozens of
// instructions: the runs read the slots through a SlotCursor, and set few.
class ColumnValues {
 public:
  // The column is one value of `width` bytes for each slot of `table`
  // (16 bytes a slot), from byte `per_slot` times the slot count on; the
  // table outlives it.
  void attach(platform::FarTable& table, uint32_t per_slot, uint32_t width);
  // 0 past the end of the column.
  uint32_t get(size_t i) const;
  // Past the end of the column, nothing.
  void set(size_t i, uint32_t value);
  // Values `first` to `first + n - 1` (inside the column) to an array of
  // uint16_t or uint32_t, as wide as the column's values.
  void get_many(size_t first, size_t n, void* values) const {
    table_->get_values(at(first), static_cast<uint32_t>(n), width_, values);
  }
  // Values `first` to `first + n - 1` of the column as the little-endian
  // bytes of the files, to or from `bytes`.
  void get_bytes(size_t first, size_t n, uint8_t* bytes) const;
  void set_bytes(size_t first, size_t n, const uint8_t* bytes);
  uint32_t width() const { return width_; }
  // Where value i lies in the table: a part of the column moves whole.
  platform::FarTable& table() const { return *table_; }
  uint32_t at(size_t i) const { return base_ + static_cast<uint32_t>(i) * width_; }

 private:
  platform::FarTable* table_ = nullptr;
  uint32_t base_ = 0;
  uint32_t width_ = 2;
  size_t count_ = 0;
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
  ColumnValues& values() { return values_; }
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
  Slot get(size_t i) {
    if (i - first_ >= count_) fill(i);
    const size_t k = i - first_;
    return Slot{static_cast<int16_t>(widths_[0][k]), static_cast<int16_t>(heights_[0][k]), attributes_[0][k],
                static_cast<int16_t>(widths_[1][k]), static_cast<int16_t>(heights_[1][k]), attributes_[1][k]};
  }

  // The copy's pixel bytes of slot i (below the count) when both files'
  // tables give it the same sizes and attribute word, else -1: what a run
  // asks of each slot, without making the Slot.
  int32_t agreeing_bytes(size_t i);
  // The copy's pixel bytes of slots first to first + n - 1 (below the count).
  int64_t source_bytes(size_t first, size_t n);

 private:
  static constexpr size_t kBlock = 32;
  void fill(size_t i);

  const SlotTable& slots_;
  // The copy's values, then those of the other file, of slot first_ + k.
  uint16_t widths_[2][kBlock];
  uint16_t heights_[2][kBlock];
  uint32_t attributes_[2][kBlock];
  size_t first_ = 0;
  size_t count_ = 0;
};

}  // namespace tilefix
