#include "tool/slot_table.h"

#include "tool/art_format.h"

namespace tilefix {

bool SlotTable::allocate(size_t slot_count) {
  count = slot_count;
  return source_widths.allocate(count) && source_heights.allocate(count) && source_attributes.allocate(count) &&
         target_widths.allocate(count) && target_heights.allocate(count) && target_attributes.allocate(count) &&
         file_bytes.allocate(count * kTableBytesPerSlot);
}

}  // namespace tilefix
