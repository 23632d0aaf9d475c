/*
 * Decodes the group file's header and directory entries from bytes that the caller has read. Names
 * are not copied but viewed in place, so a name lasts only as long as the entry's bytes do.
 */
#include "formats/group_format.h"

#include <cstring>

#include "formats/byte_order.h"
#include "platform/text.h"

namespace tilefix {

FormatStatus GroupHeader::decode_from(const uint8_t* bytes, size_t size) {
  bool whole_signature = size >= kGroupSignatureSize;
  // The length is tested first, which keeps memcmp from reading past a short input.
  if (!whole_signature || std::memcmp(bytes, kGroupSignature, kGroupSignatureSize) != 0) {
    return FormatStatus::invalid(Field::kGroupSignature, !whole_signature);
  }
  if (size < kGroupHeaderSize) return FormatStatus::cut_off(Field::kGroupEntryCount);
  // Taken as it stands, negative counts included.
  entry_count = get_i32(bytes + kGroupSignatureSize);
  return FormatStatus();
}

void GroupEntry::decode_from(const uint8_t* bytes) { size = get_u32(bytes + kGroupNameSize); }

std::string_view group_entry_name(const uint8_t* entry) {
  size_t length = 0;
  while (length < kGroupNameSize && entry[length] != 0) ++length;
  return std::string_view(reinterpret_cast<const char*>(entry), length);
}

bool group_name_matches(const uint8_t* entry, std::string_view file_name) {
  return platform::equal_ignoring_case(group_entry_name(entry), file_name);
}

}  // namespace tilefix
