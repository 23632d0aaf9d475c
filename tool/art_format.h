// The ART file: a 16-byte header, three tables of one entry per slot (widths,
// heights, attributes), then each slot's pixel bytes in slot order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tool/format_status.h"

namespace tilefix {

inline constexpr size_t kArtHeaderSize = 16;
inline constexpr uint32_t kArtVersion = 1;

// The largest slot count: the tables are indexed with signed 16-bit numbers.
inline constexpr int kMaxSlots = 32767;

// The number of slots of a header, last_tile - first_tile + 1 in 32 bits;
// 0 when that is outside 1..kMaxSlots, which the tool refuses.
int slot_count_of(int32_t first_tile, int32_t last_tile);

struct ArtHeader {
  uint32_t version = kArtVersion;
  int32_t tile_total = 0;
  int32_t first_tile = 0;
  int32_t last_tile = 0;

  void encode_to(uint8_t* bytes) const;
  // Decodes the header from the `size` bytes there are of it and checks it:
  // the version (all 32 bits), then the slot count.
  FormatStatus decode_from(const uint8_t* bytes, size_t size);
  int slot_count() const { return slot_count_of(first_tile, last_tile); }
};

// A slot's pixel count: the signed 32-bit product of its signed sizes.
inline int32_t pixel_count(int16_t width, int16_t height) {
  return static_cast<int32_t>(width) * static_cast<int32_t>(height);
}

// The bytes of a slot's pixel block: a count of zero or less has none.
inline int64_t pixel_bytes(int16_t width, int16_t height) {
  int32_t n = pixel_count(width, height);
  return n > 0 ? n : 0;
}

}  // namespace tilefix
