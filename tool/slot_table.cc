/*
 * Allocates the slot table, leaving count at 0 unless the memory was obtained.
 */
#include "tool/slot_table.h"

namespace tilefix {

bool SlotTable::allocate(size_t slot_count) {
  count = 0;
  if (!entries.allocate(static_cast<uint32_t>(slot_count), kEntrySize)) return false;
  count = slot_count;
  return true;
}

}  // namespace tilefix
