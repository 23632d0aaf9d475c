// Contact sheets decoded again with libpng and compared, pixel by pixel, with
// the sheet worked out here from the tiles the test wrote: each tile's
// pixel values through the palette (or the grey ramp), each as a square of
// the scale, transparent pixels as the checkerboard, a slot without a
// picture as an empty box, the outline of the pixels a patch changed, every
// number and caption in the font, and the background everywhere else.  Only
// the positions come from the layout, which is there to be computed again,
// and the three colours of the sheet from sheet_colours, whose choice is
// tested on its own.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <string>
#include <vector>

#include "testdata/sample_data.h"
#include "testing/sample_game.h"
#include "testing/temp_dir.h"
#include "tileview/contact_sheet.h"
#include "testing/decoded_png.h"
#include "tileview/font.h"
#include "tileview/sheet_image.h"
#include "tileview/sheet_layout.h"
#include "testing/tileview_run.h"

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

// The pairs of the slots that differ between `copy` and `modified`, numbered from `first`.
std::vector<Cell> pairs_of(const Art& copy, const Art& modified) {
  std::vector<Cell> cells;
  for (size_t i = 0; i < copy.tiles.size(); ++i) {
    const Tile& a = copy.tiles[i];
    const Tile& b = modified.tiles[i];
    if (a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.attribute == b.attribute) continue;
    cells.push_back({std::to_string(copy.first_tile + int(i)), {&a, &b}});
  }
  return cells;
}

bool drawn(const Tile& t) { return t.width > 0 && t.height > 0; }

// Of a pair, whether pixel (x, y) of its rebuilt slot changed: its byte
// differs from the copy's, or the size did.
bool changed_at(const Cell& cell, int x, int y) {
  if (cell.pictures.size() != 2) return false;
  const Tile& a = *cell.pictures[0];
  const Tile& b = *cell.pictures[1];
  if (!drawn(b)) return false;
  if (a.width != b.width || a.height != b.height) return true;
  return a.pixels[size_t(x * a.height + y)] != b.pixels[size_t(x * b.height + y)];
}

struct Canvas {
  int64_t width, height;
  std::vector<Rgb> pixels;
  Canvas(int64_t w, int64_t h, Rgb background) : width(w), height(h), pixels(size_t(w * h), background) {}
  void set(int64_t x, int64_t y, Rgb c) {
    ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << x << "," << y;
    pixels[size_t(y * width + x)] = c;
  }
  void square(int64_t x, int64_t y, int64_t side, Rgb c) {
    for (int64_t j = 0; j < side; ++j)
      for (int64_t i = 0; i < side; ++i) set(x + i, y + j, c);
  }
};

void draw_text(Canvas& canvas, const std::string& text, tileview::Point at, Rgb colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    for (int y = 0; y < tileview::kGlyphHeight; ++y) {
      for (int x = 0; x < tileview::kGlyphWidth; ++x) {
        if (tileview::glyph_pixel(text[i], x, y)) {
          canvas.set(at.x + int64_t(i) * tileview::kGlyphAdvance + x, at.y + y, colour);
        }
      }
    }
  }
}

Rgb pixel_colour(const Tile& tile, int x, int y, const Colours& colours) {
  // Column by column: the first `height` bytes are the left column.
  const uint8_t v = tile.pixels[size_t(x * tile.height + y)];
  const bool light = (x / tileview::kCheckerSquare + y / tileview::kCheckerSquare) % 2 == 0;
  const Rgb checker = light ? tileview::kCheckerLight : tileview::kCheckerDark;
  return v == 255 ? checker : colours[v];
}

void draw_tile(Canvas& canvas, const Tile& tile, tileview::Point at, int scale, const Colours& colours, Rgb box) {
  if (!drawn(tile)) {
    // The outline of a box of 8 by 8 tile pixels.
    const int64_t side = 8 * scale;
    for (int64_t i = 0; i < side; ++i) {
      canvas.set(at.x + i, at.y, box);
      canvas.set(at.x + i, at.y + side - 1, box);
      canvas.set(at.x, at.y + i, box);
      canvas.set(at.x + side - 1, at.y + i, box);
    }
    return;
  }
  for (int x = 0; x < tile.width; ++x) {
    for (int y = 0; y < tile.height; ++y) canvas.square(at.x + x * scale, at.y + y * scale, scale, pixel_colour(tile, x, y, colours));
  }
}

// Every sheet pixel within the mark's width of a changed pixel's square,
// and in none, takes the mark.
void draw_marks(Canvas& canvas, const Cell& cell, tileview::Point at, int scale, Rgb mark) {
  const Tile& t = *cell.pictures[1];
  const int w = scale == 1 ? 1 : 2;
  auto in_changed = [&](int64_t sx, int64_t sy) {
    if (sx < 0 || sy < 0 || sx >= t.width * scale || sy >= t.height * scale) return false;
    return changed_at(cell, int(sx / scale), int(sy / scale));
  };
  for (int64_t sy = -w; sy < t.height * scale + w; ++sy) {
    for (int64_t sx = -w; sx < t.width * scale + w; ++sx) {
      if (in_changed(sx, sy)) continue;
      bool near = false;
      for (int64_t dy = -w; dy <= w && !near; ++dy)
        for (int64_t dx = -w; dx <= w && !near; ++dx) near = in_changed(sx + dx, sy + dy);
      if (near) canvas.set(at.x + sx, at.y + sy, mark);
    }
  }
}

std::vector<tileview::CellShape> shapes(const std::vector<Cell>& cells, int scale) {
  std::vector<tileview::CellShape> result;
  for (const Cell& cell : cells) {
    tileview::CellShape shape{cell.label, {}};
    for (const Tile* t : cell.pictures)
      shape.pictures.push_back(drawn(*t) ? tileview::Size{t->width * scale, t->height * scale}
                                         : tileview::Size{8 * scale, 8 * scale});
    result.push_back(shape);
  }
  return result;
}

Canvas expected_sheet(const std::vector<Cell>& cells, int columns, int scale, const Colours& colours) {
  const tileview::SheetColours sheet = tileview::sheet_colours(colours);
  tileview::SheetLayout layout = tileview::lay_out(shapes(cells, scale), columns);
  Canvas canvas(layout.width, layout.height, sheet.background);
  for (size_t c = 0; c < cells.size(); ++c) {
    const tileview::CellPlace& place = layout.cells[c];
    for (size_t p = 0; p < cells[c].pictures.size(); ++p)
      draw_tile(canvas, *cells[c].pictures[p], place.pictures[p], scale, colours, sheet.text);
    if (cells[c].pictures.size() == 2) {
      if (drawn(*cells[c].pictures[1])) draw_marks(canvas, cells[c], place.pictures[1], scale, sheet.mark);
      draw_text(canvas, ">", place.arrow, sheet.text);
      draw_text(canvas, "before", place.captions[0], sheet.text);
      draw_text(canvas, "after", place.captions[1], sheet.text);
    }
    draw_text(canvas, cells[c].label, place.label, sheet.text);
  }
  return canvas;
}

DecodedPng decoded(const std::string& path) {
  DecodedPng png;
  std::string error;
  EXPECT_TRUE(decode_png(path, png, error)) << error;
  return png;
}

Rgb at(const DecodedPng& png, int64_t x, int64_t y) {
  const uint8_t* p = &png.rgb[size_t((y * png.width + x) * 3)];
  return {p[0], p[1], p[2]};
}

// Decodes `path` and compares every pixel with the expected sheet.
void expect_sheet(const std::string& path, const std::vector<Cell>& cells, int columns, int scale,
                  const Colours& colours) {
  const DecodedPng png = decoded(path);
  EXPECT_EQ(png.color_type, PNG_COLOR_TYPE_RGB);
  ASSERT_EQ(png.bit_depth, 8);
  const Canvas expected = expected_sheet(cells, columns, scale, colours);
  ASSERT_EQ(png.width, expected.width);
  ASSERT_EQ(png.height, expected.height);
  int64_t wrong = 0;
  for (int64_t y = 0; y < expected.height; ++y) {
    for (int64_t x = 0; x < expected.width; ++x) {
      const Rgb got = at(png, x, y);
      const Rgb want = expected.pixels[size_t(y * expected.width + x)];
      if (got == want) continue;
      if (wrong++ == 0) {
        ADD_FAILURE() << "first wrong pixel at " << x << "," << y << ": " << int(got.r) << " " << int(got.g) << " "
                      << int(got.b) << " instead of " << int(want.r) << " " << int(want.g) << " " << int(want.b);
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

// Its tallest tile is 40 pixels high: without --scale, 256 / 40 makes 6.
TEST(Sheet, EverySlotOfAnArtFileInTheGreyRamp) {
  const Art art = every_kind_of_slot();
  const struct {
    int columns, scale;  // 0: none given
    int drawn_at;
  } cases[] = {{0, 0, 6}, {4, 1, 1}, {1, 3, 3}, {0, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " columns, scale " << c.scale);
    TempDir dir;
    sample::write_file(dir / "TILES000.ART", sample::encode_art(art));
    std::vector<std::string> args = {"png", "TILES000.ART", "-o", "sheet.png"};
    if (c.columns) args.insert(args.end(), {"--columns", std::to_string(c.columns)});
    if (c.scale) args.insert(args.end(), {"--scale", std::to_string(c.scale)});
    Ran r = run_in(dir, args);
    ASSERT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err[0]);
    EXPECT_TRUE(r.err.empty());
    ASSERT_EQ(r.out.size(), 1u);
    EXPECT_NE(r.out[0].find(", scale " + std::to_string(c.drawn_at)), std::string::npos) << r.out[0];
    expect_sheet(dir / "sheet.png", cells_of(art), c.columns ? c.columns : 16, c.drawn_at, grey());
  }
}

// The 3x2 tile's bytes 10 11 | 12 13 | 14 15 are its three columns: the
// top row reads 10 12 14; at scale 2 each is a square of 2 by 2.
TEST(Sheet, PixelBytesAreColumns) {
  const Art art = every_kind_of_slot();
  TempDir dir;
  sample::write_file(dir / "TILES000.ART", sample::encode_art(art));
  ASSERT_EQ(run_in(dir, {"png", "TILES000.ART", "--scale", "2", "-o", "sheet.png"}).status, 0);
  const DecodedPng png = decoded(dir / "sheet.png");
  const tileview::Point p = tileview::lay_out(shapes(cells_of(art), 2), 16).cells[6].pictures[0];
  auto grey_at = [&](int x, int y) { return at(png, p.x + x, p.y + y).r; };
  const int rows[2][6] = {{10, 10, 12, 12, 14, 14}, {11, 11, 13, 13, 15, 15}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(grey_at(x, y), rows[y / 2][x]) << x << "," << y;
  }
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
    expect_sheet(dir / "sheet.png", cells_of(art), 16, 6, c.in_colour ? of_dat(palette_dat()) : grey());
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
  expect_sheet(dir / "sheet.png", cells, 16, 6, of_dat(palette_dat()));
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

  // No side above 24: scale 8, the most a default takes.
  const std::vector<Cell> cells = pairs_of(game.copy, game.modified);
  ASSERT_GE(cells.size(), 8u);
  const Bytes dat = sample::typical_entries("TILES012.ART", sample::encode_art(game.copy), 1)[0].data;
  expect_sheet(dir / "sheet.png", cells, 8, 8, of_dat(dat));
}

TEST(Sheet, APatchThatChangesNothingGivesAnEmptySheet) {
  test_support::GameRecipe recipe;
  recipe.options.slots = 16;
  const test_support::SampleGame game = test_support::make_game(recipe);
  TempDir dir;
  sample::write_file(dir / "duke3d.grp", game.group);
  sample::write_file(dir / "tiles012.dff", game.patch);
  ASSERT_EQ(run_in(dir, {"png", "tiles012.dff", "-o", "sheet.png"}).status, 0);
  expect_sheet(dir / "sheet.png", {}, 8, 1, grey());
}

// --- what a patch changed, captions, empty boxes, the scale ----------------------

int distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }

// Hand-made slots of each kind a pair shows: one pixel changed, a new size,
// the attribute alone (two empty slots), a picture emptied; the last slot
// stays the same and is not drawn.
struct ChangedSlots {
  Art copy, modified;
  ChangedSlots() {
    copy.first_tile = 3072;
    copy.tiles = {{4, 3, 0, ramp(12, 20)}, {2, 2, 0, ramp(4, 90)}, {0, 0, 0, {}}, {2, 2, 0, ramp(4, 120)},
                  {1, 1, 0, {7}}};
    copy.last_tile = copy.first_tile + int(copy.tiles.size()) - 1;
    modified = copy;
    modified.tiles[0].pixels[1 * 3 + 1] = 200;  // column 1, row 1
    modified.tiles[1] = {3, 2, 0, ramp(6, 150)};
    modified.tiles[2].attribute = 0x40;
    modified.tiles[3] = {0, 0, 0, {}};
  }
};

void write_patch(const TempDir& dir, const ChangedSlots& slots) {
  sample::write_file(dir / "duke3d.grp", group_with(slots.copy, false));
  sample::write_file(dir / "tiles012.dff", sample::expected_patch(slots.copy, slots.modified, 12));
}

// At scale 5 the one changed pixel is a square of 5 in its new colour, in
// a ring of the mark 2 pixels wide; the resized slot is framed whole; the
// copy, the empty boxes and the slots of the same size without a changed
// pixel have no mark.
TEST(Sheet, ThePixelsAPatchChangedAreOutlined) {
  const ChangedSlots slots;
  TempDir dir;
  write_patch(dir, slots);
  Ran r = run_in(dir, {"png", "tiles012.dff", "--scale", "5", "-o", "sheet.png"});
  ASSERT_EQ(r.status, 0) << (r.err.empty() ? "" : r.err[0]);
  const std::vector<Cell> cells = pairs_of(slots.copy, slots.modified);
  ASSERT_EQ(cells.size(), 4u);
  expect_sheet(dir / "sheet.png", cells, 8, 5, grey());

  const DecodedPng png = decoded(dir / "sheet.png");
  const tileview::SheetColours colours = tileview::sheet_colours(grey());
  const tileview::SheetLayout layout = tileview::lay_out(shapes(cells, 5), 8);
  const tileview::Point after = layout.cells[0].pictures[1];
  // Pixel (1, 1) of the rebuilt slot is sheet pixels 5 to 9 across and down.
  for (int d = 5; d < 10; ++d) EXPECT_EQ(at(png, after.x + d, after.y + 7), (Rgb{200, 200, 200}));
  for (int d : {3, 4, 10, 11}) {
    EXPECT_EQ(at(png, after.x + d, after.y + 7), colours.mark) << d;
    EXPECT_EQ(at(png, after.x + 7, after.y + d), colours.mark) << d;
  }
  EXPECT_EQ(at(png, after.x + 2, after.y + 7), (Rgb{25, 25, 25}));  // column 0, row 1, unmarked
  int64_t marked = 0;
  for (int64_t y = 0; y < png.height; ++y) {
    for (int64_t x = 0; x < png.width; ++x) marked += at(png, x, y) == colours.mark;
  }
  // The ring of 9 by 9 around 5 by 5, and the frame 2 wide around 15 by 10.
  EXPECT_EQ(marked, (9 * 9 - 5 * 5) + (19 * 14 - 15 * 10));
}

// A slot without a picture is the outline of a box of 8 by 8 tile pixels,
// empty inside; every pair has its two captions.
TEST(Sheet, AnEmptySlotIsAnOutlinedBox) {
  const ChangedSlots slots;
  TempDir dir;
  write_patch(dir, slots);
  ASSERT_EQ(run_in(dir, {"png", "tiles012.dff", "--scale", "3", "-o", "sheet.png"}).status, 0);
  const std::vector<Cell> cells = pairs_of(slots.copy, slots.modified);
  expect_sheet(dir / "sheet.png", cells, 8, 3, grey());
  const DecodedPng png = decoded(dir / "sheet.png");
  const tileview::SheetColours colours = tileview::sheet_colours(grey());
  const tileview::SheetLayout layout = tileview::lay_out(shapes(cells, 3), 8);
  for (const tileview::Point box : {layout.cells[2].pictures[0], layout.cells[2].pictures[1],
                                    layout.cells[3].pictures[1]}) {
    for (int d = 0; d < 24; ++d) {
      EXPECT_EQ(at(png, box.x + d, box.y), colours.text);
      EXPECT_EQ(at(png, box.x + 23, box.y + d), colours.text);
    }
    for (int d = 1; d < 23; ++d) EXPECT_EQ(at(png, box.x + d, box.y + d), colours.background);
  }
}

// Whatever palette index 0 is (the game's black, the former background, or
// the very background that would have been taken), the background is far
// from it and the text stands out on it; the mark is no colour of the
// palette, even where the palette holds every loud colour.
TEST(Sheet, TheBackgroundAndTheMarkStandApartFromThePalette) {
  Colours loud = grey();
  const Rgb taken[] = {{255, 0, 255}, {0, 255, 0}, {0, 255, 255}, {255, 0, 0}, {255, 255, 0}};
  for (int i = 0; i < 5; ++i) loud[size_t(10 + i)] = taken[i];
  Colours full = grey();  // the loud colours and (255, v, 255) up to v 251
  for (int v = 0; v < 252; ++v) full[size_t(v)] = {255, uint8_t(v), 255};
  for (int i = 1; i < 5; ++i) full[size_t(251 + i)] = taken[i];
  const struct {
    const char* name;
    Colours palette;
    Rgb index0;
  } cases[] = {
      {"black", grey(), {0, 0, 0}},           {"the former background", grey(), {40, 40, 48}},
      {"slate", grey(), {64, 80, 112}},       {"amber", grey(), {240, 200, 96}},
      {"between them", grey(), {140, 150, 150}}, {"white", grey(), {255, 255, 255}},
      {"loud colours", loud, {0, 0, 0}},      {"the loud colours and more", full, {255, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Colours palette = c.palette;
    palette[0] = c.index0;
    const tileview::SheetColours sheet = tileview::sheet_colours(palette);
    EXPECT_GE(distance(sheet.background, palette[0]), 96);
    EXPECT_GE(distance(sheet.text, sheet.background), 128);
    for (const Rgb& p : palette) EXPECT_NE(sheet.mark, p);
    for (const Rgb& other : {sheet.background, sheet.text, tileview::kCheckerLight, tileview::kCheckerDark})
      EXPECT_NE(sheet.mark, other);
  }
  // On a sheet: PALETTE.DAT's index 0 at (10, 10, 12), the former
  // background (40, 40, 48); the margin's corner shows the background.
  Bytes dat = palette_dat();
  dat[0] = 10, dat[1] = 10, dat[2] = 12;
  const Art art = test_support::small_art();
  TempDir dir;
  sample::write_file(dir / "game.grp", sample::encode_group({{"PALETTE.DAT", dat}, {"TILES012.ART", sample::encode_art(art)}}));
  ASSERT_EQ(run_in(dir, {"png", "game.grp", "-o", "sheet.png"}).status, 0);
  EXPECT_GE(distance(at(decoded(dir / "sheet.png"), 0, 0), of_dat(dat)[0]), 96);
  expect_sheet(dir / "sheet.png", cells_of(art), 16, 8, of_dat(dat));
}

// Without --scale: the largest scale up to 8 at which the largest picture
// is at most 256 pixels, and the sheet fits.
TEST(Sheet, TheDefaultScale) {
  const struct {
    int16_t width, height;
    int scale;
  } cases[] = {{1, 1, 8}, {32, 32, 8}, {33, 2, 7}, {3, 64, 4}, {100, 100, 2}, {256, 1, 1}, {257, 257, 1},
               {0, 0, 8}, {-2, -3, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const tileview::Tile empty{0, 0, 0, {}};
    const tileview::Tile tile{c.width, c.height, 0, {}};
    EXPECT_EQ(tileview::default_scale({{"1", {&empty}, {}}, {"2", {&tile}, {}}}, 16), c.scale);
    EXPECT_EQ(tileview::default_scale({{"2", {&empty, &tile}, {}}}, 8), c.scale);
  }
  // 4000 tiles of 32 by 32 in 16 columns are too many pixels at scale 8
  // (4,624 by 70,250), not at 7.
  const tileview::Tile tile{32, 32, 0, {}};
  const std::vector<tileview::SheetCell> many(4000, tileview::SheetCell{"1234", {&tile}, {}});
  ASSERT_FALSE(tileview::fits(tileview::lay_out(tileview::shapes_of(many, 8), 16)));
  EXPECT_EQ(tileview::default_scale(many, 16), 7);
}

// A scale that makes the sheet too big where scale 1 would not is the
// command line's fault (status 2); a sheet too big at scale 1 is the
// files' (status 1).  Only the layout is worked out: nothing is drawn.
TEST(Sheet, ASheetTooBigToDraw) {
  Art tall;
  tall.tiles = {{1, 16000, 0, Bytes(16000, 3)}};
  tall.last_tile = 0;
  Art taller;
  taller.tiles.assign(31, {1, 32767, 0, Bytes(32767, 3)});
  taller.last_tile = 30;
  // 4 + 64 + 4 across, 4 + 16000 * 64 + 2 + 7 + 4 down; of the taller, 31
  // rows of 2 * 32767 + 2 + 7, 16 apart, in the margins.
  const struct {
    const Art& art;
    std::vector<std::string> options;
    int status;
    std::string err;
  } cases[] = {
      {tall, {"--scale", "64"}, 2,
       "tileview: --scale 64 makes the sheet 72x1024017 pixels, too many to draw (tileview --help shows the usage)"},
      {tall, {}, 0, ""},
      {taller, {"--columns", "1", "--scale", "2"}, 1,
       "tileview: sheet.png: the sheet would be 19x2032321 pixels, too many to draw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    TempDir dir;
    sample::write_file(dir / "TILES000.ART", sample::encode_art(c.art));
    std::vector<std::string> args = {"png", "TILES000.ART", "-o", "sheet.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Ran r = run_in(dir, args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.err});
    EXPECT_EQ(test_support::list_dir(dir.path()).size(), c.status == 0 ? 2u : 1u);
  }
}

}  // namespace
}  // namespace tileview_test
