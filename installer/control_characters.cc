#include "installer/control_characters.h"

namespace controls {

namespace {

bool is_c1_byte(unsigned char c) { return c >= 0x80 && c <= 0x9F; }

}  // namespace

size_t control_length(std::string_view text, size_t i, bool utf8) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x20 || c == 0x7F || is_c1_byte(c)) return 1;
  // U+0080 to U+009F are C2 80 to C2 9F.
  if (utf8 && c == 0xC2 && i + 1 < text.size() &&
      is_c1_byte(static_cast<unsigned char>(text[i + 1]))) {
    return 2;
  }
  return 0;
}

}  // namespace controls
