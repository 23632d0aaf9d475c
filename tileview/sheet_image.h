// Drawing a contact sheet: each tile's pixels in the palette's colours,
// magnified by the scale, the transparent value as a checkerboard, a slot
// without a picture as an empty box, the pixels a patch changes outlined
// in the rebuilt slot, the words and numbers in the built-in font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tileview/palette.h"
#include "tileview/sheet_layout.h"
#include "tileview/tiles.h"

namespace tileview {

// The checkerboard of transparent pixels: squares of kCheckerSquare tile
// pixels, counted from the picture's top left, the light one first.
inline constexpr Rgb kCheckerLight{204, 204, 204};
inline constexpr Rgb kCheckerDark{153, 153, 153};
inline constexpr int kCheckerSquare = 4;

// A slot without a picture is drawn as the outline, one pixel wide, of a
// box as big as a picture of kEmptyBox by kEmptyBox tile pixels.
inline constexpr int kEmptyBox = 8;

// The background is the first of these that differs from palette index 0
// by at least kBackgroundDistance in some channel: one always does, since
// no colour is that near to all three.  The words and the empty boxes take
// the colour that stands out on it.
struct Backdrop {
  Rgb background;
  Rgb text;
};
inline constexpr Backdrop kBackdrops[] = {
    {{64, 80, 112}, {255, 255, 255}},  // slate
    {{240, 200, 96}, {0, 0, 0}},       // amber
    {{0, 0, 0}, {255, 255, 255}},
};
inline constexpr int kBackgroundDistance = 96;

struct SheetColours {
  Rgb background;
  Rgb text;  // the words, numbers, arrows and empty boxes
  // The outline of changed pixels: no colour of the palette, of the
  // checkerboard or of the background and text.
  Rgb mark;
};

SheetColours sheet_colours(const Palette& palette);

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // row by row, 3 bytes a pixel

  void set(int64_t x, int64_t y, Rgb colour);
};

// The checkerboard's colour at (x, y) of a picture, in tile pixels.
Rgb checker_colour(int x, int y);

// The colour of pixel (x, y) of a tile that has a picture: its pixel bytes
// hold the columns one after the other.
Rgb tile_colour(const Tile& tile, int x, int y, const Palette& palette);

// How wide the outline of changed pixels is at `scale`, in pixels of the
// sheet: kMarkWidth, or 1 at scale 1 so that it covers no more than the
// neighbouring tile pixels.  It lies around the changed pixels, on the
// unchanged ones beside them and beyond the picture's edge, where the
// layout leaves at least kMarkWidth pixels free.
inline constexpr int kMarkWidth = 2;
int mark_width(int scale);

// A cell of the sheet: its tile number and its one picture, or for a patch
// the group file's copy and the rebuilt slot, with the rebuilt slot's
// pixels that the patch changed (column by column as the pixel bytes, none
// when empty).
struct SheetCell {
  std::string label;
  std::vector<const Tile*> pictures;
  std::vector<bool> changed;
};

// The shapes the layout needs, in pixels of the sheet at `scale`: a tile
// without a picture is its empty box.
std::vector<CellShape> shapes_of(const std::vector<SheetCell>& cells, int scale);

// The sheet, whose layout is lay_out(shapes_of(cells, scale), ...) and whose
// size the caller has checked.
Image draw_sheet(const std::vector<SheetCell>& cells, const SheetLayout& layout, const Palette& palette, int scale);

}  // namespace tileview
