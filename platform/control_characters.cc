/*
 * Classifies the bytes at one position, and copies a text by stepping over whole well-formed
 * characters.
 */
#include "platform/control_characters.h"

#include "platform/utf8.h"

namespace controls {

namespace {

bool is_c1_byte(unsigned char c) { return c >= 0x80 && c <= 0x9F; }

}  // namespace

// In UTF-8, `i` must be at a character's start: inside E2 80 99, the 80 would count as a control.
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

std::string shown_safely(std::string_view text, bool utf8) {
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    size_t length = utf8 ? utf8::well_formed_length(text, i) : 0;
    // C2 9B is one control of length 2; a stray 9B, of length 0, is judged alone.
    bool control = length >= 2 ? control_length(text, i, true) == length : control_length(text, i, false) == 1;
    // A length of 0 would never advance `i`.
    if (length == 0) length = 1;
    if (control) {
      shown += '?';
    } else {
      shown.append(text.substr(i, length));
    }
    i += length;
  }
  return shown;
}

}  // namespace controls
