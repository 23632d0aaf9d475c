/*
 * Works out positions in two steps: `grid_of` measures all cells to get column widths and row
 * heights, then `place` puts each cell's parts at its grid corner. The measuring functions and
 * `place` add up the same halves, gaps and arrow width, so a change to one needs the same change
 * in the other, or parts would overlap or leave their column.
 */
#include "tileview/sheet_layout.h"

#include <algorithm>

#include "tileview/font.h"

namespace tileview {

namespace {

constexpr int64_t kCaptionLine = kGlyphHeight + kLabelGap;

bool is_pair(const CellShape& cell) { return cell.pictures.size() == 2; }

int64_t first_half(const CellShape& cell) {
  return std::max<int64_t>(cell.pictures[0].width, text_width(kBeforeCaption));
}

int64_t second_half(const CellShape& cell) {
  return std::max<int64_t>(cell.pictures[1].width, text_width(kAfterCaption));
}

int64_t pictures_width(const CellShape& cell) {
  if (!is_pair(cell)) return cell.pictures.empty() ? 0 : cell.pictures[0].width;
  return first_half(cell) + kPairGap + kGlyphWidth + kPairGap + second_half(cell);
}

// Of a pair, the pictures alone, without the line of the captions.
int64_t pair_pictures_height(const CellShape& cell) {
  // The arrow's height is a lower bound, so that centring it never gives a negative offset.
  return std::max({cell.pictures[0].height, cell.pictures[1].height, int64_t{kGlyphHeight}});
}

int64_t pictures_height(const CellShape& cell) {
  if (!is_pair(cell)) return cell.pictures.empty() ? 0 : cell.pictures[0].height;
  return kCaptionLine + pair_pictures_height(cell);
}

int64_t cell_width(const CellShape& cell) { return std::max<int64_t>(pictures_width(cell), text_width(cell.label)); }

// The left edges of the columns and the top edges of the rows, with the
// height of each row's pictures; the last entries are where the grid ends.
struct Grid {
  std::vector<int64_t> column_x;
  std::vector<int64_t> row_y;
  std::vector<int64_t> row_pictures;
};

Grid grid_of(const std::vector<CellShape>& cells, size_t columns) {
  // Rounds up, so that a part-filled last row counts: 10 cells in 4 columns make 13 / 4 = 3 rows.
  const size_t rows = (cells.size() + columns - 1) / columns;
  std::vector<int64_t> widths(columns, 0);
  Grid g;
  g.row_pictures.assign(rows, 0);
  for (size_t i = 0; i < cells.size(); ++i) {
    widths[i % columns] = std::max(widths[i % columns], cell_width(cells[i]));
    g.row_pictures[i / columns] = std::max(g.row_pictures[i / columns], pictures_height(cells[i]));
  }
  int64_t x = kMargin;
  for (size_t c = 0; c < columns; ++c) {
    g.column_x.push_back(x);
    x += widths[c] + kCellGap;
  }
  // The loop adds a gap after each column, so the last one is taken off again.
  g.column_x.push_back(x - kCellGap);
  int64_t y = kMargin;
  for (size_t r = 0; r < rows; ++r) {
    g.row_y.push_back(y);
    y += g.row_pictures[r] + kLabelGap + kGlyphHeight + kCellGap;
  }
  g.row_y.push_back(y - kCellGap);
  return g;
}

CellPlace place(const CellShape& cell, int64_t x, int64_t y, int64_t row_pictures) {
  CellPlace p;
  p.label = {x, y + row_pictures + kLabelGap};
  if (!is_pair(cell)) {
    p.pictures.push_back({x, y});
    return p;
  }
  const int64_t top = y + kCaptionLine;
  p.pictures.push_back({x, top});
  // The added 1 rounds up: for pictures 10 high and an arrow 7 high, (10 - 7 + 1) / 2 puts it 2
  // down.
  p.arrow = {x + first_half(cell) + kPairGap, top + (pair_pictures_height(cell) - kGlyphHeight + 1) / 2};
  p.pictures.push_back({p.arrow.x + kGlyphWidth + kPairGap, top});
  p.captions = {{x, y}, {p.pictures[1].x, y}};
  return p;
}

}  // namespace

SheetLayout lay_out(const std::vector<CellShape>& cells, int columns) {
  SheetLayout layout;
  // Without cells `used` would be 0, and grid_of would divide by it.
  if (cells.empty()) {
    layout.width = layout.height = 2 * kMargin;
    return layout;
  }
  // Three cells with 16 columns asked for use 3, so no empty columns widen the sheet.
  const size_t used = std::min(cells.size(), static_cast<size_t>(std::max(columns, 1)));
  Grid g = grid_of(cells, used);
  for (size_t i = 0; i < cells.size(); ++i) {
    layout.cells.push_back(place(cells[i], g.column_x[i % used], g.row_y[i / used], g.row_pictures[i / used]));
  }
  // For one 1x16000 tile at scale 64 the column ends at 4 + 64 = 68, and the margin makes 72.
  layout.width = g.column_x.back() + kMargin;
  layout.height = g.row_y.back() + kMargin;
  return layout;
}

}  // namespace tileview
