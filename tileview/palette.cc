/*
 * Builds the table of 256 colours, from 6-bit triples or as plain greys.
 */
#include "tileview/palette.h"

namespace tileview {

uint8_t scale_6_to_8(uint8_t v) {
  if (v > 63) v = 63;
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// Reads 768 bytes without checking a length, so the caller must make sure they are there.
Palette palette_from_dat(const uint8_t* bytes) {
  Palette p;
  for (size_t i = 0; i < p.size(); ++i) {
    p[i] = {scale_6_to_8(bytes[3 * i]), scale_6_to_8(bytes[3 * i + 1]), scale_6_to_8(bytes[3 * i + 2])};
  }
  return p;
}

Palette grey_ramp() {
  Palette p;
  for (size_t i = 0; i < p.size(); ++i) {
    auto v = static_cast<uint8_t>(i);
    p[i] = {v, v, v};
  }
  return p;
}

}  // namespace tileview
