/*
 * Converts the ART header between its fields and its 16 bytes, and refuses a decoded header whose
 * tile range gives no usable slot count.
 */
#include "tool/art_format.h"

#include "tool/byte_order.h"

namespace tilefix {

int slot_count_of(int32_t first_tile, int32_t last_tile) {
  // Unsigned arithmetic wraps where signed overflow would be undefined; tiles 256 to 511 give 256,
  // and last_tile one below first_tile gives 0.
  auto count = static_cast<int32_t>(static_cast<uint32_t>(last_tile) - static_cast<uint32_t>(first_tile) + 1u);
  return (count >= 1 && count <= kMaxSlots) ? count : 0;
}

void ArtHeader::encode_to(uint8_t* bytes) const {
  put_u32(bytes, version);
  put_u32(bytes + 4, static_cast<uint32_t>(tile_total));
  put_u32(bytes + 8, static_cast<uint32_t>(first_tile));
  put_u32(bytes + 12, static_cast<uint32_t>(last_tile));
}

FormatStatus ArtHeader::decode_from(const uint8_t* bytes, size_t size) {
  // Size checks alternate with decoding, so six bytes with a wrong version report an invalid
  // version, not a cut-off total. Fields decoded before a failure stay overwritten.
  if (size < 4) return FormatStatus::cut_off(Field::kArtVersion);
  version = get_u32(bytes);
  if (version != kArtVersion) return FormatStatus::invalid(Field::kArtVersion);
  if (size < 8) return FormatStatus::cut_off(Field::kArtTileTotal);
  tile_total = get_i32(bytes + 4);
  if (size < kArtHeaderSize) return FormatStatus::cut_off(Field::kArtTileRange);
  first_tile = get_i32(bytes + 8);
  last_tile = get_i32(bytes + 12);
  if (slot_count() == 0) return FormatStatus::invalid(Field::kArtTileRange);
  return FormatStatus();
}

}  // namespace tilefix
