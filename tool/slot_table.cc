/*
 * Lays six columns of slot values end to end in one far table and reads them back singly or by the
 * block. SlotTable::allocate takes the storage and attaches the columns, which must happen before
 * they are used; SlotCursor then copies up to 32 slots of every column into its own arrays and
 * answers from those until asked for a slot outside them.
 */
#include "tool/slot_table.h"

#include "formats/art_format.h"

namespace tilefix {

void ColumnValues::attach(platform::FarTable& table, uint32_t per_slot, uint32_t width) {
  table_ = &table;
  count_ = table.count() / 16;
  base_ = per_slot * static_cast<uint32_t>(count_);
  width_ = width;
}

uint32_t ColumnValues::get(size_t i) const {
  uint32_t value = 0;
  uint16_t narrow = 0;
  // The buffer has to match the width: two bytes written into a uint32_t would land in the wrong
  // half on a big-endian host.
  if (i < count_) get_many(i, 1, width_ == 2 ? static_cast<void*>(&narrow) : &value);
  return width_ == 2 ? narrow : value;
}

void ColumnValues::set(size_t i, uint32_t value) {
  if (i >= count_) return;
  uint16_t narrow = static_cast<uint16_t>(value);
  table_->set_values(at(i), 1, width_, width_ == 2 ? static_cast<const void*>(&narrow) : &value);
}

// The callers move values of the column only.
void ColumnValues::get_bytes(size_t first, size_t n, uint8_t* bytes) const {
  table_->get_elements(at(first), static_cast<uint32_t>(n * width_), bytes);
}

void ColumnValues::set_bytes(size_t first, size_t n, const uint8_t* bytes) {
  table_->set_elements(at(first), static_cast<uint32_t>(n * width_), bytes);
}

bool SlotTable::allocate(size_t slot_count) {
  // Stays 0 if the allocation fails.
  count = 0;
  // Each column a run of its own: widths, heights, attributes of the copy,
  // then of the other file.
  auto n = static_cast<uint32_t>(slot_count);
  if (!storage.allocate(n * 16, 1)) return false;
  ColumnValues* const columns[] = {&source_widths.values(), &source_heights.values(), &source_attributes.values(),
                                   &target_widths.values(), &target_heights.values(), &target_attributes.values()};
  // Each offset is the sum of the widths before it: with 100 slots, the target widths start at
  // byte 800.
  static constexpr uint8_t kAt[] = {0, 2, 4, 8, 10, 12};
  static constexpr uint8_t kWidth[] = {2, 2, 4, 2, 2, 4};
  for (size_t c = 0; c < 6; ++c) columns[c]->attach(storage, kAt[c], kWidth[c]);
  count = slot_count;
  return true;
}

void SlotCursor::fill(size_t i) {
  first_ = i;
  count_ = platform::elements_inside(static_cast<uint32_t>(i), kBlock, static_cast<uint32_t>(slots_.count));
  const ColumnValues* const columns[] = {
      &slots_.source_widths.values(), &slots_.source_heights.values(), &slots_.source_attributes.values(),
      &slots_.target_widths.values(), &slots_.target_heights.values(), &slots_.target_attributes.values()};
  void* const into[] = {widths_[0], heights_[0], attributes_[0], widths_[1], heights_[1], attributes_[1]};
  for (size_t c = 0; c < 6; ++c) columns[c]->get_many(i, count_, into[c]);
}

int32_t SlotCursor::agreeing_bytes(size_t i) {
  // The subtraction is unsigned, so a slot before the block wraps to a huge number and refills
  // too; count_ of 0 forces the first fill.
  if (i - first_ >= count_) fill(i);
  const size_t k = i - first_;
  if (widths_[0][k] != widths_[1][k] || heights_[0][k] != heights_[1][k] || attributes_[0][k] != attributes_[1][k]) {
    return -1;
  }
  return static_cast<int32_t>(pixel_bytes(static_cast<int16_t>(widths_[0][k]), static_cast<int16_t>(heights_[0][k])));
}

int64_t SlotCursor::source_bytes(size_t first, size_t n) {
  int64_t total = 0;
  while (n > 0) {
    if (first - first_ >= count_) fill(first);
    size_t k = first - first_;
    // Takes the part of the run inside this block: with slots 0 to 31 loaded, first 30 and n 10
    // give two here, and the other eight follow a refill at 32.
    size_t end = k + n < count_ ? k + n : count_;
    n -= end - k;
    first += end - k;
    for (; k < end; ++k) {
      total += static_cast<uint32_t>(pixel_bytes(static_cast<int16_t>(widths_[0][k]), static_cast<int16_t>(heights_[0][k])));
    }
  }
  return total;
}

}  // namespace tilefix
