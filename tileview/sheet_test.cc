// Contact sheets decoded again with libpng and compared, pixel by pixel, with
// the sheet worked out here from the tiles the test wrote: each tile's
// pixel values through the palette (or the grey ramp), transparent pixels as
// the checkerboard, every number in the font, and the background everywhere
// else.  Only the positions come from the layout, which is there to be
// computed again.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <string>
#include <vector>

#include "testdata/sample_data.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "tileview/decoded_png.h"
#include "tileview/font.h"
#include "tileview/sheet_image.h"
#include "tileview/sheet_layout.h"
#include "tileview/test_run.h"

namespace tileview_test {
namespace {

using sample::Art;
using sample::Bytes;
using sample::Tile;
using test_support::TempDir;
using tileview::Rgb;

using Colours = std::array<Rgb, 256>;

Colours grey() {
  Colours c;
  for (int i = 0; i < 256; ++i) c[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
  return c;
}

// The first 768 bytes of PALETTE.DAT, 6 bits to 8 by bit repetition.
Colours of_dat(const Bytes& dat) {
  auto eight = [](uint8_t v) { return uint8_t(v > 63 ? 255 : (v << 2) | (v >> 4)); };
  Colours c;
  for (int i = 0; i < 256; ++i) c[i] = {eight(dat[3 * i]), eight(dat[3 * i + 1]), eight(dat[3 * i + 2])};
  return c;
}

struct Cell {
  std::string label;
  std::vector<const Tile*> pictures;  // one, or the pair of a patch
};

std::vector<Cell> cells_of(const Art& art) {
  std::vector<Cell> cells;
  for (size_t i = 0; i < art.tiles.size(); ++i) {
    cells.push_back({std::to_string(art.first_tile + static_cast<int>(i)), {&art.tiles[i]}});
  }
  return cells;
}

bool drawn(const Tile& t) { return t.width > 0 && t.height > 0; }

struct Canvas {
  int64_t width, height;
  std::vector<Rgb> pixels;
  Canvas(int64_t w, int64_t h) : width(w), height(h), pixels(size_t(w * h), tileview::kBackground) {}
  void set(int64_t x, int64_t y, Rgb c) {
    ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << x << "," << y;
    pixels[size_t(y * width + x)] = c;
  }
};

void draw_text(Canvas& canvas, const std::string& text, tileview::Point at) {
  for (size_t i = 0; i < text.size(); ++i) {
    for (int y = 0; y < tileview::kGlyphHeight; ++y) {
      for (int x = 0; x < tileview::kGlyphWidth; ++x) {
        if (tileview::glyph_pixel(text[i], x, y)) {
          canvas.set(at.x + int64_t(i) * tileview::kGlyphAdvance + x, at.y + y, tileview::kLabelColour);
        }
      }
    }
  }
}

void draw_tile(Canvas& canvas, const Tile& tile, tileview::Point at, const Colours& colours) {
  if (!drawn(tile)) return;
  for (int x = 0; x < tile.width; ++x) {
    for (int y = 0; y < tile.height; ++y) {
      // Column by column: the first `height` bytes are the left column.
      const uint8_t v = tile.pixels[size_t(x * tile.height + y)];
      const bool light = (x / tileview::kCheckerSquare + y / tileview::kCheckerSquare) % 2 == 0;
      const Rgb checker = light ? tileview::kCheckerLight : tileview::kCheckerDark;
      canvas.set(at.x + x, at.y + y, v == 255 ? checker : colours[v]);
    }
  }
}

Canvas expected_sheet(const std::vector<Cell>& cells, int columns, const Colours& colours) {
  std::vector<tileview::CellShape> shapes;
  for (const Cell& cell : cells) {
    tileview::CellShape shape{cell.label, {}};
    for (const Tile* t : cell.pictures)
      shape.pictures.push_back(drawn(*t) ? tileview::Size{t->width, t->height} : tileview::Size{});
    shapes.push_back(shape);
  }
  tileview::SheetLayout layout = tileview::lay_out(shapes, columns);
  Canvas canvas(layout.width, layout.height);
  for (size_t c = 0; c < cells.size(); ++c) {
    const tileview::CellPlace& place = layout.cells[c];
    for (size_t p = 0; p < cells[c].pictures.size(); ++p)
      draw_tile(canvas, *cells[c].pictures[p], place.pictures[p], colours);
    if (cells[c].pictures.size() == 2) draw_text(canvas, ">", place.arrow);
    draw_text(canvas, cells[c].label, place.label);
  }
  return canvas;
}

// Decodes `path` and compares every pixel with the expected sheet.
void expect_sheet(const std::string& path, const std::vector<Cell>& cells, int columns, const Colours& colours) {
  DecodedPng png;
  std::string error;
  ASSERT_TRUE(decode_png(path, png, error)) << error;
  EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_RGB);
  ASSERT_EQ(png.bit_depth, 8);
  const Canvas expected = expected_sheet(cells, columns, colours);
  ASSERT_EQ(png.width, expected.width);
  ASSERT_EQ(png.height, expected.height);
  int64_t wrong = 0;
  for (int64_t y = 0; y < expected.height; ++y) {
    for (int64_t x = 0; x < expected.width; ++x) {
      const uint8_t* got = &png.rgb[size_t((y * expected.width + x) * 3)];
      const Rgb want = expected.pixels[size_t(y * expected.width + x)];
      if (got[0] == want.r && got[1] == want.g && got[2] == want.b) continue;
      if (wrong++ == 0) {
        ADD_FAILURE() << "first wrong pixel at " << x << "," << y << ": " << int(got[0]) << " " << int(got[1]) << " "
                      << int(got[2]) << " instead of " << int(want.r) << " " << int(want.g) << " " << int(want.b);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels differ";
}

Bytes ramp(size_t n, uint8_t from) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(from + i * 5);
  return b;
}

// Every kind of slot: numbered from -3, so that the minus sign shows too.
Art every_kind_of_slot() {
  Art art;
  art.first_tile = -3;
  Bytes holes(6 * 9);
  for (size_t i = 0; i < holes.size(); ++i) holes[i] = (i % 3 == 0) ? 255 : uint8_t(40 + i);
  art.tiles = {
      {0, 0, 0, {}},                        // size 0
      {1, 1, 0x44u, {77}},                  // 1x1
      {1, 40, 0, ramp(40, 1)},              // tall
      {40, 1, 0, ramp(40, 2)},              // wide
      {-3, 5, 0, {}},                       // a negative side: no pixel bytes
      {-2, -3, 0, {9, 9, 9, 9, 9, 9}},      // both negative: 6 bytes in the file, no picture
      {3, 2, 0, {10, 11, 12, 13, 14, 15}},  // the columns' order shows
      {6, 9, 0x12345678u, holes},           // transparent pixels among others
      {9, 9, 0, Bytes(81, 255)},            // all transparent
      {12, 7, 0, ramp(84, 100)},
  };
  art.last_tile = art.first_tile + int(art.tiles.size()) - 1;
  return art;
}

TEST(Sheet, EverySlotOfAnArtFileInTheGreyRamp) {
  const Art art = every_kind_of_slot();
  for (int columns : {0, 4, 1}) {
    SCOPED_TRACE(columns);
    TempDir dir;
    sample::write_file(dir / "TILES000.ART", sample::encode_art(art));
    std::vector<std::string> args = {"png", "TILES000.ART", "-o", "sheet.png"};
    if (columns) args.insert(args.end(), {"--columns", std::to_string(columns)});
    Ran r = run_in(dir, args);
    ASSERT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_TRUE(r.err.empty());
    expect_sheet(dir / "sheet.png", cells_of(art), columns ? columns : 16, grey());
  }
}

// The 3x2 tile's bytes 10 11 | 12 13 | 14 15 are its three columns: the
// top row reads 10 12 14.
TEST(Sheet, PixelBytesAreColumns) {
  const Art art = every_kind_of_slot();
  TempDir dir;
  sample::write_file(dir / "TILES000.ART", sample::encode_art(art));
  ASSERT_EQ(run_in(dir, {"png", "TILES000.ART", "-o", "sheet.png"}).status, 0);
  DecodedPng png;
  std::string error;
  ASSERT_TRUE(decode_png(dir / "sheet.png", png, error)) << error;
  std::vector<tileview::CellShape> shapes;
  for (const Cell& c : cells_of(art)) {
    const Tile& t = *c.pictures[0];
    shapes.push_back({c.label, {drawn(t) ? tileview::Size{t.width, t.height} : tileview::Size{}}});
  }
  const tileview::Point at = tileview::lay_out(shapes, 16).cells[6].pictures[0];
  auto grey_at = [&](int x, int y) { return png.rgb[size_t(((at.y + y) * png.width + at.x + x) * 3)]; };
  EXPECT_EQ(grey_at(0, 0), 10);
  EXPECT_EQ(grey_at(1, 0), 12);
  EXPECT_EQ(grey_at(2, 0), 14);
  EXPECT_EQ(grey_at(0, 1), 11);
}

// The colours come from PALETTE.DAT in the group file: of the group file
// drawn, or of the one named with --group; without one, the grey ramp.
TEST(Sheet, ColoursOfTheGroupFilesPalette) {
  const Art art = every_kind_of_slot();
  const struct {
    const char* name;
    bool palette_in_group;
    std::vector<std::string> args;
    bool in_colour;
  } cases[] = {
      {"a group file", true, {"png", "game.grp", "-o", "sheet.png"}, true},
      {"one entry of it", true, {"png", "game.grp", "--art", "tiles012.art", "-o", "sheet.png"}, true},
      {"an ART file with --group", true, {"png", "TILES012.ART", "--group", "game.grp", "-o", "sheet.png"}, true},
      {"a group file without a palette", false, {"png", "game.grp", "-o", "sheet.png"}, false},
      {"an ART file alone", true, {"png", "TILES012.ART", "-o", "sheet.png"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    sample::write_file(dir / "game.grp", group_with(art, c.palette_in_group));
    sample::write_file(dir / "TILES012.ART", sample::encode_art(art));
    Ran r = run_in(dir, c.args);
    ASSERT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err[0]);
    expect_sheet(dir / "sheet.png", cells_of(art), 16, c.in_colour ? of_dat(palette_dat()) : grey());
  }
}

TEST(Sheet, EveryArtFileOfAGroupFileInDirectoryOrder) {
  Art first = every_kind_of_slot();
  Art second = test_support::small_art();
  second.first_tile = 256;
  second.last_tile = 259;
  TempDir dir;
  sample::write_file(dir / "two.grp", sample::encode_group({{"TILES001.ART", sample::encode_art(second)},
                                                            {"palette.dat", palette_dat()},
                                                            {"TILES000.ART", sample::encode_art(first)}}));
  ASSERT_EQ(run_in(dir, {"png", "two.grp", "-o", "sheet.png"}).status, 0);
  std::vector<Cell> cells = cells_of(second);
  for (const Cell& c : cells_of(first)) cells.push_back(c);
  expect_sheet(dir / "sheet.png", cells, 16, of_dat(palette_dat()));
}

// A patch shows only the slots it changes, each as the group file's copy
// beside the rebuilt slot, eight pairs a row; the group file is the one
// beside the patch, found whatever its letter case.
TEST(Sheet, APatchShowsItsChangedSlotsBeforeAndAfter) {
  test_support::GameRecipe recipe;
  recipe.options.slots = 64;
  recipe.options.max_side = 24;
  recipe.changes = {{sample::Change::kSizes, 3, 5},     {sample::Change::kPixels, 3, 6},
                    {sample::Change::kEmptied, 2, 7},   {sample::Change::kFilled, 2, 8},
                    {sample::Change::kLastPixel, 1, 9}, {sample::Change::kAttribute, 2, 10}};
  const test_support::SampleGame game = test_support::make_game(recipe);
  TempDir dir;
  sample::write_file(dir / "DUKE3D.GRP", game.group);
  sample::write_file(dir / "tiles012.dff", game.patch);
  Ran r = run_in(dir, {"png", "tiles012.dff", "-o", "sheet.png"});
  ASSERT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err[0]);

  std::vector<Cell> cells;
  for (size_t i = 0; i < game.copy.tiles.size(); ++i) {
    const Tile& a = game.copy.tiles[i];
    const Tile& b = game.modified.tiles[i];
    if (a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.attribute == b.attribute) continue;
    cells.push_back({std::to_string(game.copy.first_tile + int(i)), {&a, &b}});
  }
  ASSERT_GE(cells.size(), 8u);
  const Bytes dat = sample::typical_entries("TILES012.ART", sample::encode_art(game.copy), 1)[0].data;
  expect_sheet(dir / "sheet.png", cells, 8, of_dat(dat));
}

TEST(Sheet, APatchThatChangesNothingGivesAnEmptySheet) {
  test_support::GameRecipe recipe;
  recipe.options.slots = 16;
  const test_support::SampleGame game = test_support::make_game(recipe);
  TempDir dir;
  sample::write_file(dir / "duke3d.grp", game.group);
  sample::write_file(dir / "tiles012.dff", game.patch);
  ASSERT_EQ(run_in(dir, {"png", "tiles012.dff", "-o", "sheet.png"}).status, 0);
  expect_sheet(dir / "sheet.png", {}, 8, grey());
}

}  // namespace
}  // namespace tileview_test
