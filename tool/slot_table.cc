#include "tool/slot_table.h"

#include "formats/art_format.h"

namespace tilefix {

bool SlotTable::allocate(size_t slot_count) {
  count = 0;
  if (!source_widths.allocate(slot_count) || !source_heights.allocate(slot_count) ||
      !source_attributes.allocate(slot_count) || !target_widths.allocate(slot_count) ||
      !target_heights.allocate(slot_count) || !target_attributes.allocate(slot_count)) {
    return false;
  }
  count = slot_count;
  return true;
}

int64_t SlotTable::source_bytes(size_t i) const { return pixel_bytes(source_widths[i], source_heights[i]); }

}  // namespace tilefix
