// What a run holds of every slot: the copy's sizes and attribute word, and
// those of the file it makes or compares with.  The tables are the largest
// memory the tool takes, so running out of it is reported, not thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace tilefix {

// A zero-filled array of a count fixed when it is allocated.
template <class T>
class Column {
 public:
  // False when memory runs out.
  bool allocate(size_t count) {
    data_.reset(new (std::nothrow) T[count]());
    return data_ != nullptr;
  }
  T* data() { return data_.get(); }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  std::unique_ptr<T[]> data_;
};

struct SlotTable {
  size_t count = 0;
  Column<int16_t> source_widths;
  Column<int16_t> source_heights;
  Column<uint32_t> source_attributes;
  Column<int16_t> target_widths;
  Column<int16_t> target_heights;
  Column<uint32_t> target_attributes;
  Column<uint8_t> file_bytes;  // the three tables as a file holds them

  // False when memory runs out.
  bool allocate(size_t slot_count);
};

}  // namespace tilefix
