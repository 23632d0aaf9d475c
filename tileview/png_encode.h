// The sheet as PNG bytes: 8-bit RGB, encoded by libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tileview/sheet_image.h"

namespace tileview {

// False, with libpng's reason in `error`, when the image cannot be encoded.
bool encode_png(const Image& image, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace tileview
