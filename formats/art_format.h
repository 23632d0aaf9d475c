// The ART file: a 16-byte header, three tables of one entry per slot (widths,
// heights, attributes), then each slot's pixel bytes in slot order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/format_status.h"

namespace tilefix {

inline constexpr size_t kArtHeaderSize = 16;
inline constexpr uint32_t kArtVersion = 1;

// The largest slot count: the tables are indexed with signed 16-bit numbers.
inline constexpr int kMaxSlots = 32767;

// The number of slots of a header: the low 16 bits of last_tile - first_tile
// + 1, as the tables are counted; 0 when those bits, read as a signed
// number, are not 1..kMaxSlots, which the tool refuses.
int slot_count_of(int32_t first_tile, int32_t last_tile);

struct ArtHeader {
  uint32_t version = kArtVersion;
  int32_t tile_total = 0;
  int32_t first_tile = 0;
  int32_t last_tile = 0;

  void encode_to(uint8_t* bytes) const;
  // Decodes the header from the `size` bytes there are of it and checks the
  // version (all 32 bits).
  FormatStatus decode_from(const uint8_t* bytes, size_t size);
  // Whether the header gives a slot count the tool takes.  Only the group
  // file's copy is checked: a modified file must have the copy's first and
  // last tile, so its count is the copy's or the files are too different.
  FormatStatus check_slot_count() const;
  int slot_count() const { return slot_count_of(first_tile, last_tile); }

  bool operator==(const ArtHeader&) const = default;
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

// What the game reads from a slot's attribute word; the tool copies the word
// whole and never looks inside.  Bits 28 to 31 mean nothing here.
struct TileAttribute {
  int frames = 0;    // bits 0-5: the frames of the animation that starts here
  int type = 0;      // bits 6-7: how the animation runs through them
  int x_offset = 0;  // bits 8-15, signed: where the tile is drawn from its place
  int y_offset = 0;  // bits 16-23, signed
  int speed = 0;     // bits 24-27
};

TileAttribute decode_attribute(uint32_t word);

// The three tables take 2 + 2 + 4 bytes per slot.
inline constexpr size_t kTableBytesPerSlot = 8;

// The tables of `count` slots from their bytes in file order.
void decode_tables(const uint8_t* bytes, size_t count, int16_t* widths, int16_t* heights, uint32_t* attributes);

}  // namespace tilefix
