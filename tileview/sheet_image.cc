/*
 * Paints a contact sheet into a flat RGB buffer. shapes_of() reduces the cells to the sizes the
 * layout is computed from; draw_sheet() then matches cells and layout by index, so both must come
 * from the same list in the same order. Pictures, arrows and labels all go through Image::set,
 * over a background filled beforehand.
 */
#include "tileview/sheet_image.h"

#include "tileview/font.h"

namespace tileview {

namespace {

void draw_picture(Image& image, const Tile& tile, Point at, const Palette& palette) {
  if (!has_picture(tile)) return;
  for (int x = 0; x < tile.width; ++x) {
    for (int y = 0; y < tile.height; ++y) image.set(at.x + x, at.y + y, tile_colour(tile, x, y, palette));
  }
}

void draw_text(Image& image, const std::string& text, Point at) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int64_t left = at.x + static_cast<int64_t>(i) * kGlyphAdvance;
    for (int y = 0; y < kGlyphHeight; ++y) {
      for (int x = 0; x < kGlyphWidth; ++x) {
        // Unset glyph pixels are skipped, so the background shows between the strokes.
        if (glyph_pixel(text[i], x, y)) image.set(left + x, at.y + y, kLabelColour);
      }
    }
  }
}

}  // namespace

void Image::set(int64_t x, int64_t y, Rgb colour) {
  // Does no bounds check; the layout has to keep (x, y) inside. With width 10, pixel (2, 1) starts
  // at byte (10 + 2) * 3 = 36.
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  rgb[i] = colour.r;
  rgb[i + 1] = colour.g;
  rgb[i + 2] = colour.b;
}

Rgb checker_colour(int x, int y) {
  // Pixel (5, 2) falls in square (1, 0); the sum 1 is odd, so it is dark.
  return ((x / kCheckerSquare + y / kCheckerSquare) % 2 == 0) ? kCheckerLight : kCheckerDark;
}

Rgb tile_colour(const Tile& tile, int x, int y, const Palette& palette) {
  // In a tile 3 wide and 2 high, pixel (1, 0) is byte 1 * 2 + 0 = 2, the top of the second column.
  const uint8_t value = tile.pixels[static_cast<size_t>(x) * static_cast<size_t>(tile.height) + static_cast<size_t>(y)];
  return value == kTransparent ? checker_colour(x, y) : palette[value];
}

std::vector<CellShape> shapes_of(const std::vector<SheetCell>& cells) {
  std::vector<CellShape> shapes;
  for (const SheetCell& cell : cells) {
    CellShape shape{cell.label, {}};
    for (const Tile* t : cell.pictures) {
      shape.pictures.push_back(has_picture(*t) ? Size{t->width, t->height} : Size{});
    }
    shapes.push_back(shape);
  }
  return shapes;
}

Image draw_sheet(const std::vector<SheetCell>& cells, const SheetLayout& layout, const Palette& palette) {
  Image image;
  image.width = static_cast<int>(layout.width);
  image.height = static_cast<int>(layout.height);
  image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    image.rgb[i] = kBackground.r;
    image.rgb[i + 1] = kBackground.g;
    image.rgb[i + 2] = kBackground.b;
  }
  for (size_t c = 0; c < cells.size(); ++c) {
    const CellPlace& place = layout.cells[c];
    for (size_t p = 0; p < cells[c].pictures.size(); ++p) {
      draw_picture(image, *cells[c].pictures[p], place.pictures[p], palette);
    }
    // Only pairs have an arrow position; for a single picture `place.arrow` stays at its default
    // (0, 0).
    if (cells[c].pictures.size() == 2) draw_text(image, std::string(1, kArrow), place.arrow);
    draw_text(image, cells[c].label, place.label);
  }
  return image;
}

}  // namespace tileview
