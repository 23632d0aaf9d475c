// UTF-8 as the console meets it: in key presses, in a typed line and in the
// text it draws.  Only the shape of a character is checked (lead byte and
// continuation bytes), which is all that cutting and erasing need.
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

inline bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes that a character starting with `lead` has after it (0 for a byte that
// starts no multi-byte character).
size_t continuation_count(unsigned char lead);

// The length of the whole multi-byte character at text[i], or 0 when none
// starts there.
size_t char_length(std::string_view text, size_t i);

// The length of the well-formed character of 2 to 4 bytes at text[i] (no
// overlong form, no surrogate, nothing past U+10FFFF), or 0 when none begins
// there: for text that is shown whole to a terminal, where the shape alone
// would let a malformed sequence carry a C1 byte through.
size_t well_formed_length(std::string_view text, size_t i);

// Where the last character of `text` (not empty) starts.
size_t last_char_start(std::string_view text);

}  // namespace utf8
