// A PNG file read back with libpng for the tests, as it is stored: no
// transformation, so that the colour type and bit depth are what was written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tileview_test {

struct DecodedPng {
  uint32_t width = 0;
  uint32_t height = 0;
  int color_type = -1;
  int bit_depth = 0;
  std::vector<uint8_t> rgb;  // row by row, 3 bytes a pixel (for 8-bit RGB)
};

// False, with libpng's reason in `error`, when `path` is no readable PNG.
bool decode_png(const std::string& path, DecodedPng& png, std::string& error);

}  // namespace tileview_test
