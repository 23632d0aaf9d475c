#include "tool/slot_table.h"

#include "formats/art_format.h"

namespace tilefix {

void ColumnValues::attach(platform::FarTable& table, uint32_t base, size_t count, uint32_t width) {
  table_ = &table;
  base_ = base;
  count_ = count;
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
  source_widths.attach(storage, 0, slot_count);
  source_heights.attach(storage, 2 * n, slot_count);
  source_attributes.attach(storage, 4 * n, slot_count);
  target_widths.attach(storage, 8 * n, slot_count);
  target_heights.attach(storage, 10 * n, slot_count);
  target_attributes.attach(storage, 12 * n, slot_count);
  count = slot_count;
  return true;
}

int64_t SlotTable::source_bytes(size_t i) const { return pixel_bytes(source_widths[i], source_heights[i]); }

}  // namespace tilefix
