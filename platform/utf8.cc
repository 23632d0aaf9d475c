/*
 * Finds where multi-byte characters begin and end in a string of bytes, holding no state.
 * char_length and last_char_start go by lead and continuation bytes alone, while
 * well_formed_length also narrows the second byte's range by the lead. The position passed in must
 * lie inside the text, as its byte is read before any length check.
 */
#include "platform/utf8.h"

namespace utf8 {

size_t continuation_count(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

size_t char_length(std::string_view text, size_t i) {
  size_t more = continuation_count(static_cast<unsigned char>(text[i]));
  // i + more is the index of the last byte needed: a lone C3 at 0 needs index 1, but the size is
  // 1.
  if (more == 0 || i + more >= text.size()) return 0;
  for (size_t k = 1; k <= more; ++k) {
    if (!is_continuation(static_cast<unsigned char>(text[i + k]))) return 0;
  }
  return more + 1;
}

size_t last_char_start(std::string_view text) {
  size_t start = text.size() - 1;
  while (start > 0 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
  return start;
}

size_t well_formed_length(std::string_view text, size_t i) {
  auto byte_at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned lead = byte_at(i);
  unsigned low = 0x80;  // the range of the second byte
  unsigned high = 0xBF;
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 A0 starts U+0800, the first character that needs three bytes; ED A0 would start the
    // surrogates at U+D800.
    low = lead == 0xE0 ? 0xA0 : low;
    high = lead == 0xED ? 0x9F : high;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 90 starts U+10000, the first that needs four bytes; F4 8F leads up to U+10FFFF, the last
    // there is.
    low = lead == 0xF0 ? 0x90 : low;
    high = lead == 0xF4 ? 0x8F : high;
  }
  if (length == 0 || text.size() - i < length) return 0;
  if (byte_at(i + 1) < low || byte_at(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (!is_continuation(byte_at(i + k))) return 0;
  }
  return length;
}

}  // namespace utf8
