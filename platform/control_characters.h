// The control characters that the console never passes on: C0 controls, DEL
// and C1 controls.  A terminal acts on them instead of showing them (0x9B
// alone starts a control sequence on a terminal that reads bytes), and text
// from outside the installer, a typed answer or a file or directory name,
// may hold any of them.  Both consoles show each one as a single '?'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace controls {

// How many bytes at text[i] make one control character, 0 when none starts
// there.  With `utf8` a C1 control is U+0080 to U+009F, two bytes; a byte
// 0x80 to 0x9F that starts nothing counts too, as it is no UTF-8 character.
// Without `utf8` every byte 0x80 to 0x9F is a C1 control of its own.
size_t control_length(std::string_view text, size_t i, bool utf8);

// `text` with each control character as one '?', for a line that quotes
// outside text whole.  With `utf8` a well-formed character is kept whole and
// any other byte is judged alone.
std::string shown_safely(std::string_view text, bool utf8);

}  // namespace controls
