// The built-in bitmap font of the contact sheet: the digits, the minus sign
// of a negative tile number, the arrow between a patch's before and after
// and the letters of those two words, each 5 pixels wide and 7 high.
#pragma once

#include <string_view>

namespace tileview {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
// One column of space after each glyph.
inline constexpr int kGlyphAdvance = kGlyphWidth + 1;
inline constexpr char kArrow = '>';

// Whether pixel (x, y) of the glyph of `c` is set, (0, 0) being its top left;
// a character the font lacks is blank.
bool glyph_pixel(char c, int x, int y);

// The width of `text` drawn with the font, without the space after the last glyph.
int text_width(std::string_view text);

}  // namespace tileview
