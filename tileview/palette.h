// The colours of the 256 pixel values.  The game's palette is the first 768
// bytes of PALETTE.DAT: 256 red, green, blue triples of 6 bits each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tileview {

inline constexpr size_t kPaletteBytes = 768;

// Pixel value 255 is transparent: it is drawn as a checkerboard, never in
// its palette colour.
inline constexpr uint8_t kTransparent = 255;

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

using Palette = std::array<Rgb, 256>;

// A 6-bit value to 8 bits by repeating its top bits below it,
// (v << 2) | (v >> 4): 0 stays 0, 63 becomes 255, and the steps between are
// as even as 8 bits allow.  Values above 63, which no palette of the game
// has, count as 63.
uint8_t scale_6_to_8(uint8_t v);

Palette palette_from_dat(const uint8_t* bytes);

// Value v as grey (v, v, v): the colours without a palette.
Palette grey_ramp();

}  // namespace tileview
