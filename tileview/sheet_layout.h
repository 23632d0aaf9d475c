// Where everything stands on a contact sheet.  The layout is a function of
// the cells' sizes and labels alone, so that a test can compute it again and
// find every picture and word on a sheet it decodes.
//
// Cells go in reading order, `columns` to a row (the sheet has fewer columns
// when there are fewer cells).  A cell holds one picture, or for a patch a
// pair: the group file's copy, an arrow, the rebuilt slot, side by side,
// captioned "before" and "after"; its tile number stands under it.  The
// sizes here are those drawn, in pixels of the sheet: the scale is applied
// before, and a slot without a picture comes as the size of its empty box.
//  - A margin of kMargin pixels surrounds the grid; cells are kCellGap
//    pixels apart across and down.
//  - Each column is as wide as its widest cell (its pictures, or its label
//    when that is wider); each row as high as its highest cell's pictures
//    (with a pair's captions), plus kLabelGap and a line of the font.
//  - In its cell, a single picture stands at the top.  A pair's captions
//    stand at the top, "before" at the cell's left edge and "after" at its
//    second picture's, with its pictures kLabelGap pixels below the line of
//    the captions.  Each half of a pair is as wide as its picture or its
//    caption, whichever is wider; the arrow begins kPairGap pixels after the
//    first half and the second picture kPairGap pixels after the arrow; the
//    arrow is centred (rounding up) on the height of the pair's pictures,
//    which is at least the font's.
//  - The label begins at the cell's left edge, kLabelGap pixels below the
//    highest pictures of its row, so the labels of a row line up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tileview {

inline constexpr int kMargin = 4;
inline constexpr int kCellGap = 16;
inline constexpr int kPairGap = 3;
inline constexpr int kLabelGap = 2;
inline constexpr char kBeforeCaption[] = "before";
inline constexpr char kAfterCaption[] = "after";

struct Size {
  int64_t width = 0;
  int64_t height = 0;
};

struct Point {
  int64_t x = 0;
  int64_t y = 0;
};

struct CellShape {
  std::string label;
  std::vector<Size> pictures;  // one, or two for a pair
};

struct CellPlace {
  std::vector<Point> pictures;  // the top left of each picture
  Point arrow;                  // of a pair: the top left of the arrow glyph
  std::vector<Point> captions;  // of a pair: the top left of "before" and of "after"
  Point label;                  // the top left of the label's first glyph
};

struct SheetLayout {
  int64_t width = 0;
  int64_t height = 0;
  std::vector<CellPlace> cells;
};

// `columns` is at least 1.
SheetLayout lay_out(const std::vector<CellShape>& cells, int columns);

}  // namespace tileview
