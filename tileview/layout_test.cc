// The layout rules in numbers: margins, gaps, columns as wide as their
// widest cell, rows as high as their highest pictures, labels under them,
// a pair's captions over its pictures and its arrow between them.
#include <gtest/gtest.h>

#include "tileview/font.h"
#include "tileview/sheet_layout.h"

namespace tileview {
namespace {

void expect_at(const Point& p, int64_t x, int64_t y) {
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, y);
}

TEST(Layout, NoCellsIsTheMarginAlone) {
  SheetLayout l = lay_out({}, 16);
  EXPECT_EQ(l.width, 2 * kMargin);
  EXPECT_EQ(l.height, 2 * kMargin);
  EXPECT_TRUE(l.cells.empty());
}

// A label wider than its picture widens the column; a slot without a
// picture still takes a cell.
TEST(Layout, ColumnsAsWideAsTheirWidestCell) {
  SheetLayout l = lay_out({{"1", {{10, 20}}}, {"12345678", {{3, 5}}}, {"9", {{0, 0}}}}, 16);
  ASSERT_EQ(l.cells.size(), 3u);
  expect_at(l.cells[0].pictures[0], 4, 4);
  expect_at(l.cells[0].label, 4, 4 + 20 + 2);
  expect_at(l.cells[1].pictures[0], 4 + 10 + 16, 4);
  expect_at(l.cells[1].label, 30, 26);
  EXPECT_TRUE(l.cells[1].captions.empty());
  const int64_t third = 30 + text_width("12345678") + 16;
  expect_at(l.cells[2].pictures[0], third, 4);
  expect_at(l.cells[2].label, third, 26);
  EXPECT_EQ(l.width, third + text_width("9") + 4);
  EXPECT_EQ(l.height, 4 + 20 + 2 + 7 + 4);
}

TEST(Layout, RowsInReadingOrder) {
  SheetLayout l = lay_out({{"1", {{8, 3}}}, {"2", {{2, 30}}}, {"3", {{20, 1}}}}, 2);
  ASSERT_EQ(l.cells.size(), 3u);
  const int64_t second_row = 4 + 30 + 2 + 7 + 16;
  expect_at(l.cells[0].label, 4, 4 + 30 + 2);  // under the row's highest picture
  expect_at(l.cells[1].pictures[0], 4 + 20 + 16, 4);
  expect_at(l.cells[2].pictures[0], 4, second_row);
  expect_at(l.cells[2].label, 4, second_row + 1 + 2);
  EXPECT_EQ(l.width, 4 + 20 + 16 + 5 + 4);
  EXPECT_EQ(l.height, second_row + 1 + 2 + 7 + 4);
}

// "before" is 35 pixels wide, "after" 29: a half of a pair is as wide as
// its picture or its caption.  The pictures stand a line of captions lower.
TEST(Layout, PairsWithCaptionsAndTheArrowBetween) {
  ASSERT_EQ(text_width(kBeforeCaption), 35);
  ASSERT_EQ(text_width(kAfterCaption), 29);
  SheetLayout l = lay_out({{"7", {{4, 2}, {6, 5}}}, {"8", {{50, 20}, {40, 10}}}, {"9", {{3, 3}}}}, 8);
  ASSERT_EQ(l.cells.size(), 3u);
  ASSERT_EQ(l.cells[0].pictures.size(), 2u);
  const int64_t pictures_top = 4 + 7 + 2;
  // The pictures of the first pair are lower than the arrow, which sets their height.
  expect_at(l.cells[0].captions[0], 4, 4);
  expect_at(l.cells[0].pictures[0], 4, pictures_top);
  expect_at(l.cells[0].arrow, 4 + 35 + 3, pictures_top);
  expect_at(l.cells[0].pictures[1], 42 + 5 + 3, pictures_top);
  expect_at(l.cells[0].captions[1], 50, 4);
  const int64_t second = 50 + 29 + 16;
  expect_at(l.cells[1].captions[0], second, 4);
  expect_at(l.cells[1].pictures[0], second, pictures_top);
  expect_at(l.cells[1].arrow, second + 50 + 3, pictures_top + (20 - 7 + 1) / 2);
  expect_at(l.cells[1].pictures[1], second + 50 + 3 + 5 + 3, pictures_top);
  expect_at(l.cells[1].captions[1], second + 50 + 3 + 5 + 3, 4);
  expect_at(l.cells[1].label, second, pictures_top + 20 + 2);
  // A single picture in the row still stands at the top; its label lines up.
  const int64_t third = second + 50 + 3 + 5 + 3 + 40 + 16;
  expect_at(l.cells[2].pictures[0], third, 4);
  expect_at(l.cells[2].label, third, pictures_top + 20 + 2);
  EXPECT_EQ(l.width, third + 5 + 4);
  EXPECT_EQ(l.height, pictures_top + 20 + 2 + 7 + 4);
}

}  // namespace
}  // namespace tileview
