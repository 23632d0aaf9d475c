#include "tool/slot_table.h"

#include "formats/art_format.h"

namespace tilefix {

void ColumnValues::attach(platform::FarTable& table, uint32_t per_slot, uint32_t width) {
  table_ = &table;
  count_ = table.count() / 16;
  base_ = per_slot * static_cast<uint32_t>(count_);
  width_ = width;
  cached_ = 0;
  dirty_ = false;
}

size_t ColumnValues::inside(size_t first, size_t n) const {
  return platform::elements_inside(static_cast<uint32_t>(first), static_cast<uint32_t>(n),
                                   static_cast<uint32_t>(count_));
}

uint32_t ColumnValues::get(size_t i) const {
  if (i - first_ >= cached_ && !cache(i)) return 0;
  return width_ == 2 ? near_.narrow[i - first_] : near_.wide[i - first_];
}

void ColumnValues::get_many(size_t first, size_t n, uint32_t* values) const {
  write_back();
  if (width_ == 4) {
    table_->get_values(at(first), static_cast<uint32_t>(n), 4, values);
    return;
  }
  uint16_t narrow[kNear];
  table_->get_values(at(first), static_cast<uint32_t>(n), 2, narrow);
  for (size_t k = 0; k < n; ++k) values[k] = narrow[k];
}

void ColumnValues::set(size_t i, uint32_t value) {
  if (i - first_ >= cached_ && !cache(i)) return;
  if (width_ == 2) {
    near_.narrow[i - first_] = static_cast<uint16_t>(value);
  } else {
    near_.wide[i - first_] = value;
  }
  dirty_ = true;
}

// The callers move values of the column only.
void ColumnValues::get_bytes(size_t first, size_t n, uint8_t* bytes) const {
  write_back();
  table_->get_elements(at(first), static_cast<uint32_t>(n * width_), bytes);
}

void ColumnValues::set_bytes(size_t first, size_t n, const uint8_t* bytes) {
  write_back();
  cached_ = 0;
  table_->set_elements(at(first), static_cast<uint32_t>(n * width_), bytes);
}

bool ColumnValues::cache(size_t i) const {
  write_back();
  size_t n = inside(i, kNear);
  first_ = i;
  cached_ = n;
  if (n == 0) return false;
  table_->get_values(at(i), static_cast<uint32_t>(n), width_, &near_);
  return true;
}

void ColumnValues::write_back() const {
  if (!dirty_) return;
  dirty_ = false;
  table_->set_values(at(first_), static_cast<uint32_t>(cached_), width_, &near_);
}

bool SlotTable::allocate(size_t slot_count) {
  count = 0;
  // Each column a run of its own: widths, heights, attributes of the copy,
  // then of the other file.
  auto n = static_cast<uint32_t>(slot_count);
  if (!storage.allocate(n * 16, 1)) return false;
  source_widths.attach(storage, 0);
  source_heights.attach(storage, 2);
  source_attributes.attach(storage, 4);
  target_widths.attach(storage, 8);
  target_heights.attach(storage, 10);
  target_attributes.attach(storage, 12);
  count = slot_count;
  return true;
}

void SlotCursor::fill(size_t i) {
  first_ = i;
  count_ = platform::elements_inside(static_cast<uint32_t>(i), kBlock, static_cast<uint32_t>(slots_.count));
  uint32_t values[6][kBlock];
  slots_.source_widths.values().get_many(i, count_, values[0]);
  slots_.source_heights.values().get_many(i, count_, values[1]);
  slots_.source_attributes.values().get_many(i, count_, values[2]);
  slots_.target_widths.values().get_many(i, count_, values[3]);
  slots_.target_heights.values().get_many(i, count_, values[4]);
  slots_.target_attributes.values().get_many(i, count_, values[5]);
  for (size_t k = 0; k < count_; ++k) {
    rows_[k] = Slot{static_cast<int16_t>(values[0][k]), static_cast<int16_t>(values[1][k]), values[2][k],
                    static_cast<int16_t>(values[3][k]), static_cast<int16_t>(values[4][k]), values[5][k]};
  }
}

int64_t SlotTable::source_bytes(size_t i) const { return pixel_bytes(source_widths[i], source_heights[i]); }

}  // namespace tilefix
