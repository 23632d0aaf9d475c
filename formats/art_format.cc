/*
 * Turns the ART header and the slot tables from little-endian bytes into fields, and the header
 * back into bytes. Decoding a header checks only its version; the slot count is worked out from
 * the tile range and judged apart, by check_slot_count. The tables carry no count of their own, so
 * decode_tables relies on the caller's.
 */
#include "formats/art_format.h"

#include "formats/byte_order.h"

namespace tilefix {

// A signed 16-bit count is at most kMaxSlots.
static_assert(kMaxSlots == INT16_MAX);

int slot_count_of(int32_t first_tile, int32_t last_tile) {
  // Unsigned, so that an extreme range wraps instead of overflowing; tiles 256 to 511 give 256.
  uint32_t span = static_cast<uint32_t>(last_tile) - static_cast<uint32_t>(first_tile) + 1u;
  // A span of 65537 becomes 1 here, while 32768 becomes -32768 and is refused as 0.
  auto count = static_cast<int16_t>(static_cast<uint16_t>(span));
  return count >= 1 ? count : 0;
}

void ArtHeader::encode_to(uint8_t* bytes) const {
  put_u32(bytes, version);
  put_u32(bytes + 4, static_cast<uint32_t>(tile_total));
  put_u32(bytes + 8, static_cast<uint32_t>(first_tile));
  put_u32(bytes + 12, static_cast<uint32_t>(last_tile));
}

FormatStatus ArtHeader::decode_from(const uint8_t* bytes, size_t size) {
  if (size < 4) return FormatStatus::cut_off(Field::kArtVersion);
  version = get_u32(bytes);
  if (version != kArtVersion) return FormatStatus::invalid(Field::kArtVersion);
  if (size < 8) return FormatStatus::cut_off(Field::kArtTileTotal);
  tile_total = get_i32(bytes + 4);
  // First and last tile count as one field: with 8 to 15 bytes neither is stored.
  if (size < kArtHeaderSize) return FormatStatus::cut_off(Field::kArtTileRange);
  first_tile = get_i32(bytes + 8);
  last_tile = get_i32(bytes + 12);
  return FormatStatus();
}

TileAttribute decode_attribute(uint32_t word) {
  TileAttribute a;
  a.frames = static_cast<int>(word & 0x3F);
  a.type = static_cast<int>((word >> 6) & 0x3);
  // The cast to int8_t brings in the sign: 0xFE is -2.
  a.x_offset = static_cast<int8_t>(static_cast<uint8_t>(word >> 8));
  a.y_offset = static_cast<int8_t>(static_cast<uint8_t>(word >> 16));
  a.speed = static_cast<int>((word >> 24) & 0xF);
  return a;
}

FormatStatus ArtHeader::check_slot_count() const {
  return slot_count() == 0 ? FormatStatus::invalid(Field::kArtTileRange) : FormatStatus();
}

void decode_tables(const uint8_t* bytes, size_t count, int16_t* widths, int16_t* heights, uint32_t* attributes) {
  // The tables lie one after another: with 3 slots, heights start at byte 6 and attributes at byte
  // 12.
  for (size_t i = 0; i < count; ++i) {
    widths[i] = get_i16(bytes + 2 * i);
    heights[i] = get_i16(bytes + 2 * count + 2 * i);
    attributes[i] = get_u32(bytes + 4 * count + 4 * i);
  }
}

}  // namespace tilefix
