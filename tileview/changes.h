// What differs between the group file's copy of a slot and the slot that a
// patch rebuilds.
#pragma once

#include <cstdint>
#include <string>

#include "tileview/tiles.h"

namespace tileview {

struct SlotChange {
  bool sizes = false;
  // With the sizes kept: how many pixel bytes differ, of how many.
  int64_t pixels_differing = 0;
  int64_t pixel_total = 0;
  bool attribute = false;

  bool any() const { return sizes || pixels_differing > 0 || attribute; }
};

SlotChange compare_slots(const Tile& before, const Tile& after);

// "size 32x17 -> 16x16, attribute 0x00000000 -> 0x0400FD45", "pixels 12 of
// 544 bytes"; "nothing differs from the copy" for a record that repeats it.
std::string describe_change(const Tile& before, const Tile& after);

}  // namespace tileview
