// Tiles as tileview holds them: each slot of an ART file with its pixel
// bytes, read whole into memory (an ART file is a few megabytes at most).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/art_format.h"

namespace tileview {

struct Tile {
  int16_t width = 0;
  int16_t height = 0;
  uint32_t attribute = 0;
  // tilefix::pixel_bytes(width, height) bytes, column by column: the first
  // `height` bytes are the left column.
  std::vector<uint8_t> pixels;
};

// Only a slot with both sides positive is a picture.  One with two negative
// sides has pixel bytes all the same (their product is positive), which are
// read past and never drawn.
inline bool has_picture(const Tile& tile) { return tile.width > 0 && tile.height > 0; }

struct TileFile {
  std::string label;  // names the file, or the group file and the entry, in lines
  tilefix::ArtHeader header;
  std::vector<Tile> tiles;  // one per slot, slot 0 first

  int64_t tile_number(size_t slot) const { return int64_t{header.first_tile} + static_cast<int64_t>(slot); }
};

}  // namespace tileview
