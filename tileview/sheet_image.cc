/*
 * Paints the contact sheet into an RGB buffer in memory. `shapes_of` gives the scaled sizes from
 * which a layout is made; `draw_sheet` then needs the same cells, in the same order and at the
 * same scale, with that layout. It picks colours against the palette, fills the background and
 * paints each cell over it, so later strokes cover earlier ones. All painting ends in
 * `Image::set`, which does not clip: margins and gaps must leave room for what lies outside a
 * picture.
 */
#include "tileview/sheet_image.h"

#include <algorithm>
#include <cstdlib>

#include "tileview/font.h"

namespace tileview {

namespace {

// The largest difference in one channel, not a sum: slate (64, 80, 112) is 112 away from black.
int distance(Rgb a, Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

bool taken(Rgb c, const Palette& palette, const Backdrop& backdrop) {
  return std::find(palette.begin(), palette.end(), c) != palette.end() || c == kCheckerLight || c == kCheckerDark ||
         c == backdrop.background || c == backdrop.text;
}

// Loud colours first; past them, two runs of 256 colours each, more than
// the 260 that can be taken.
Rgb free_mark(const Palette& palette, const Backdrop& backdrop) {
  constexpr Rgb kLoud[] = {{255, 0, 255}, {0, 255, 0}, {0, 255, 255}, {255, 0, 0}, {255, 255, 0}};
  for (Rgb c : kLoud) {
    if (!taken(c, palette, backdrop)) return c;
  }
  // v 0 to 255 runs from magenta to white, 256 to 511 from green to yellow: v 300 gives (44, 255,
  // 0). Blue keeps the runs apart, so all 512 colours are distinct, and 256 palette entries with
  // four fixed colours cannot use them up.
  for (int v = 0; v < 512; ++v) {
    const auto low = static_cast<uint8_t>(v & 255);
    const Rgb c = v < 256 ? Rgb{255, low, 255} : Rgb{low, 255, 0};
    if (!taken(c, palette, backdrop)) return c;
  }
  return kLoud[0];  // not reached
}

void fill(Image& image, int64_t x, int64_t y, int64_t width, int64_t height, Rgb colour) {
  for (int64_t j = y; j < y + height; ++j) {
    for (int64_t i = x; i < x + width; ++i) image.set(i, j, colour);
  }
}

void draw_picture(Image& image, const Tile& tile, Point at, const Palette& palette, int scale) {
  for (int x = 0; x < tile.width; ++x) {
    for (int y = 0; y < tile.height; ++y) {
      fill(image, at.x + int64_t{x} * scale, at.y + int64_t{y} * scale, scale, scale, tile_colour(tile, x, y, palette));
    }
  }
}

void draw_empty_box(Image& image, Point at, int scale, Rgb colour) {
  const int64_t side = int64_t{kEmptyBox} * scale;
  fill(image, at.x, at.y, side, 1, colour);
  fill(image, at.x, at.y + side - 1, side, 1, colour);
  fill(image, at.x, at.y, 1, side, colour);
  fill(image, at.x + side - 1, at.y, 1, side, colour);
}

// Outlines the changed pixels of `tile`: each changed pixel's square grown
// by the mark's width is filled with the mark, then the changed pixels are
// drawn again over it, so that the outline lies on the unchanged pixels
// around them and beyond the picture's edge, and no changed pixel is hidden.
void draw_marks(Image& image, const Tile& tile, const std::vector<bool>& changed, Point at, const Palette& palette,
                int scale, Rgb colour) {
  const int w = mark_width(scale);
  // The passes cannot be merged: with two changed pixels side by side, the mark of the second
  // would cover the first, already drawn.
  for (int pass = 0; pass < 2; ++pass) {
    for (int x = 0; x < tile.width; ++x) {
      for (int y = 0; y < tile.height; ++y) {
        if (!changed[static_cast<size_t>(x) * static_cast<size_t>(tile.height) + static_cast<size_t>(y)]) continue;
        const int64_t left = at.x + int64_t{x} * scale, top = at.y + int64_t{y} * scale;
        if (pass == 0) {
          // At scale 5 the mark is 2 wide, so pixel (1, 1), at 5 to 9, gets a 9 by 9 square from 3
          // to 11; the second pass leaves a ring of 81 - 25 = 56 pixels.
          fill(image, left - w, top - w, scale + 2 * w, scale + 2 * w, colour);
        } else {
          fill(image, left, top, scale, scale, tile_colour(tile, x, y, palette));
        }
      }
    }
  }
}

void draw_text(Image& image, const std::string& text, Point at, Rgb colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int64_t left = at.x + static_cast<int64_t>(i) * kGlyphAdvance;
    for (int y = 0; y < kGlyphHeight; ++y) {
      for (int x = 0; x < kGlyphWidth; ++x) {
        if (glyph_pixel(text[i], x, y)) image.set(left + x, at.y + y, colour);
      }
    }
  }
}

}  // namespace

SheetColours sheet_colours(const Palette& palette) {
  // The search stops at the first backdrop far enough from index 0. With index 0 at (64, 80, 112),
  // slate is at distance 0 and amber at 176, so amber is taken.
  const Backdrop* backdrop = &kBackdrops[0];
  for (const Backdrop& b : kBackdrops) {
    backdrop = &b;
    if (distance(b.background, palette[0]) >= kBackgroundDistance) break;
  }
  return {backdrop->background, backdrop->text, free_mark(palette, *backdrop)};
}

void Image::set(int64_t x, int64_t y, Rgb colour) {
  // (x, y) must lie inside the image; a negative coordinate would become a huge index.
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  rgb[i] = colour.r;
  rgb[i + 1] = colour.g;
  rgb[i + 2] = colour.b;
}

Rgb checker_colour(int x, int y) {
  return ((x / kCheckerSquare + y / kCheckerSquare) % 2 == 0) ? kCheckerLight : kCheckerDark;
}

Rgb tile_colour(const Tile& tile, int x, int y, const Palette& palette) {
  // In a 3 by 2 tile, pixel (1, 0) is byte 2, the first of the second column. A transparent value
  // is caught before the lookup, so its palette entry is not used.
  const uint8_t value = tile.pixels[static_cast<size_t>(x) * static_cast<size_t>(tile.height) + static_cast<size_t>(y)];
  return value == kTransparent ? checker_colour(x, y) : palette[value];
}

int mark_width(int scale) { return scale == 1 ? 1 : kMarkWidth; }

std::vector<CellShape> shapes_of(const std::vector<SheetCell>& cells, int scale) {
  std::vector<CellShape> shapes;
  for (const SheetCell& cell : cells) {
    CellShape shape{cell.label, {}};
    for (const Tile* t : cell.pictures) {
      // Sides of a slot without a picture can be zero or negative, so they must not reach the
      // layout.
      const int64_t width = has_picture(*t) ? t->width : kEmptyBox;
      const int64_t height = has_picture(*t) ? t->height : kEmptyBox;
      shape.pictures.push_back({width * scale, height * scale});
    }
    shapes.push_back(shape);
  }
  return shapes;
}

Image draw_sheet(const std::vector<SheetCell>& cells, const SheetLayout& layout, const Palette& palette, int scale) {
  const SheetColours colours = sheet_colours(palette);
  Image image;
  image.width = static_cast<int>(layout.width);
  image.height = static_cast<int>(layout.height);
  image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
  fill(image, 0, 0, image.width, image.height, colours.background);
  for (size_t c = 0; c < cells.size(); ++c) {
    const SheetCell& cell = cells[c];
    const CellPlace& place = layout.cells[c];
    for (size_t p = 0; p < cell.pictures.size(); ++p) {
      const Tile& tile = *cell.pictures[p];
      if (!has_picture(tile)) {
        draw_empty_box(image, place.pictures[p], scale, colours.text);
        continue;
      }
      draw_picture(image, tile, place.pictures[p], palette, scale);
      // Only the second picture, the rebuilt slot, is marked, and after its own pixels, since the
      // outline lies over unchanged ones.
      if (p == 1 && !cell.changed.empty()) {
        draw_marks(image, tile, cell.changed, place.pictures[p], palette, scale, colours.mark);
      }
    }
    if (cell.pictures.size() == 2) {
      draw_text(image, std::string(1, kArrow), place.arrow, colours.text);
      draw_text(image, kBeforeCaption, place.captions[0], colours.text);
      draw_text(image, kAfterCaption, place.captions[1], colours.text);
    }
    draw_text(image, cell.label, place.label, colours.text);
  }
  return image;
}

}  // namespace tileview
