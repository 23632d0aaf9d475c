#include "tileview/png_encode.h"

#include <png.h>

#include <cstring>

namespace tileview {

// libpng's simplified interface keeps its longjmp-based error handling to
// itself, so none crosses this C++ code.
bool encode_png(const Image& image, std::vector<uint8_t>& bytes, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // The first call only works out how many bytes the second one needs.
  if (png_image_write_to_memory(&png, nullptr, &size, 0, image.rgb.data(), 0, nullptr) != 0) {
    bytes.resize(size);
    if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgb.data(), 0, nullptr) != 0) {
      bytes.resize(size);
      return true;
    }
  }
  error = png.message;
  png_image_free(&png);
  bytes.clear();
  return false;
}

}  // namespace tileview
