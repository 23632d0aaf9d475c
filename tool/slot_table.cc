#include "tool/slot_table.h"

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

}  // namespace tilefix
