// Reading an ART file, on its own or inside a group file, with every pixel.
#pragma once

#include <cstdint>

#include "platform/stream.h"
#include "tileview/problem.h"
#include "tileview/tiles.h"

namespace tileview {

// Reads the ART file that begins at `start` in `in` into `art` (whose label
// names it in problems): the header, the tables, then each slot's pixels.
// Bytes after the last slot's pixels are not looked at.
bool read_art(platform::Reader& in, int64_t start, TileFile& art, Problem& problem);

}  // namespace tileview
