/*
 * Finds character boundaries in UTF-8 text from its lead and continuation bytes.
 */
#include "installer/utf8.h"

namespace utf8 {

size_t continuation_count(unsigned char lead) {
  // C0 and C1 could only begin overlong forms, so they count as no lead.
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

size_t char_length(std::string_view text, size_t i) {
  size_t more = continuation_count(static_cast<unsigned char>(text[i]));
  // 0 for a character cut off by the end of `text`, and for ASCII too.
  if (more == 0 || i + more >= text.size()) return 0;
  for (size_t k = 1; k <= more; ++k) {
    if (!is_continuation(static_cast<unsigned char>(text[i + k]))) return 0;
  }
  return more + 1;
}

size_t last_char_start(std::string_view text) {
  // `text` must not be empty, or size() - 1 wraps round.
  size_t start = text.size() - 1;
  while (start > 0 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
  return start;
}

}  // namespace utf8
