/*
 * Looks characters up in a small table of hand-drawn bitmaps and answers questions about single
 * pixels and about the width of a text. Nothing is drawn here: a caller asks glyph_pixel for each
 * point of a glyph and advances by kGlyphAdvance between characters.
 */
#include "tileview/font.h"

#include <cstdint>

namespace tileview {

namespace {

struct Glyph {
  char c;
  uint8_t rows[kGlyphHeight];  // bit 4 is the left column
};

constexpr Glyph kGlyphs[] = {
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {kArrow, {0b01000, 0b00100, 0b00010, 0b00001, 0b00010, 0b00100, 0b01000}},
    // The letters of a pair's captions, "before" and "after".
    {'a', {0b00000, 0b00000, 0b01110, 0b00001, 0b01111, 0b10001, 0b01111}},
    {'b', {0b10000, 0b10000, 0b11110, 0b10001, 0b10001, 0b10001, 0b11110}},
    {'e', {0b00000, 0b00000, 0b01110, 0b10001, 0b11111, 0b10000, 0b01110}},
    {'f', {0b00110, 0b01001, 0b01000, 0b11100, 0b01000, 0b01000, 0b01000}},
    {'o', {0b00000, 0b00000, 0b01110, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'r', {0b00000, 0b00000, 0b10110, 0b11001, 0b10000, 0b10000, 0b10000}},
    {'t', {0b01000, 0b01000, 0b11100, 0b01000, 0b01000, 0b01001, 0b00110}},
};

}  // namespace

bool glyph_pixel(char c, int x, int y) {
  // Must come before the lookup: x of 5 would shift by a negative count, and y of 7 would read
  // past the rows.
  if (x < 0 || x >= kGlyphWidth || y < 0 || y >= kGlyphHeight) return false;
  for (const Glyph& g : kGlyphs) {
    // Column 0 is shifted down by 4 and column 4 by 0, so for the top row of '1', 0b00100, only x
    // = 2 gives true.
    if (g.c == c) return (g.rows[y] >> (kGlyphWidth - 1 - x)) & 1;
  }
  return false;
}

// Six characters take 6 * 6 - 1 = 35 pixels; the empty text is set apart because the formula would
// give -1.
int text_width(std::string_view text) { return text.empty() ? 0 : static_cast<int>(text.size()) * kGlyphAdvance - 1; }

}  // namespace tileview
