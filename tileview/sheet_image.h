// Drawing a contact sheet: each tile's pixels in the palette's colours, the
// transparent value as a checkerboard, the tile numbers in the built-in font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tileview/palette.h"
#include "tileview/sheet_layout.h"
#include "tileview/tiles.h"

namespace tileview {

inline constexpr Rgb kBackground{40, 40, 48};
inline constexpr Rgb kLabelColour{255, 255, 255};
// The checkerboard of transparent pixels: squares of kCheckerSquare pixels,
// counted from the picture's top left, the light one first.
inline constexpr Rgb kCheckerLight{204, 204, 204};
inline constexpr Rgb kCheckerDark{153, 153, 153};
inline constexpr int kCheckerSquare = 4;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // row by row, 3 bytes a pixel

  void set(int64_t x, int64_t y, Rgb colour);
};

// The checkerboard's colour at (x, y) of a picture.
Rgb checker_colour(int x, int y);

// The colour of pixel (x, y) of a tile that has a picture: its pixel bytes
// hold the columns one after the other.
Rgb tile_colour(const Tile& tile, int x, int y, const Palette& palette);

// A cell of the sheet: its tile number and its one picture, or for a patch
// the group file's copy and the rebuilt slot.
struct SheetCell {
  std::string label;
  std::vector<const Tile*> pictures;
};

// The shapes the layout needs: a tile without a picture is 0x0.
std::vector<CellShape> shapes_of(const std::vector<SheetCell>& cells);

// The sheet, whose layout is lay_out(shapes_of(cells), ...) and whose size
// the caller has checked.
Image draw_sheet(const std::vector<SheetCell>& cells, const SheetLayout& layout, const Palette& palette);

}  // namespace tileview
