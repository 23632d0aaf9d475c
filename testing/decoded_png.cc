/*
 * Reads a PNG through libpng and copies its header values and rows into a DecodedPng. decode_png
 * owns the stream and closes it whether or not read_rows succeeds; read_rows owns the libpng
 * structures and frees them on success and failure alike. An error inside libpng reaches on_error,
 * which stores the message and jumps back into read_rows.
 */
#include "testing/decoded_png.h"

#include <png.h>

#include <cstdio>

namespace tileview_test {

namespace {

void on_error(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  // libpng requires that an error handler does not return, so the message is stored before the
  // jump.
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// libpng unwinds with longjmp: nothing here between setjmp and the end has
// a destructor that the jump would skip.
bool read_rows(std::FILE* file, DecodedPng& out, std::string& error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.color_type = png_get_color_type(png, info);
  out.bit_depth = png_get_bit_depth(png, info);
  png_bytepp rows = png_get_rows(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  // Rows are packed without padding: 8-bit RGB 4 wide and 2 high takes 12 bytes a row, 24 in all.
  out.rgb.resize(row_bytes * out.height);
  for (uint32_t y = 0; y < out.height; ++y) {
    for (size_t i = 0; i < row_bytes; ++i) out.rgb[y * row_bytes + i] = rows[y][i];
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool decode_png(const std::string& path, DecodedPng& png, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open " + path;
    return false;
  }
  png = DecodedPng();
  bool ok = read_rows(file, png, error);
  std::fclose(file);
  return ok;
}

}  // namespace tileview_test
