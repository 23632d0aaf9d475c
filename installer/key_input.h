// Key presses as the keyboard sends them: one press may be several bytes (an
// arrow or function key's escape sequence, a UTF-8 character), and several
// presses may arrive in one read.  Both consoles cut their input into whole
// presses here and edit the typed line with the same rules; the reading
// itself is in key_reader.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/command_tail.h"

namespace keys {

// The most characters (bytes) a typed line holds.
inline constexpr size_t kLineLimit = platform::kCommandTailLimit;

// The length of the first whole key press at the start of `bytes` (not empty),
// or 0 when they are only the beginning of one and more bytes may complete it.
// With `at_end` no more bytes will come, and what is there ends the press.
size_t key_length(std::string_view bytes, bool at_end);

enum class LineEdit {
  kIgnored,  // a key that does nothing in a line (arrows, control keys, a full line)
  kAdded,    // the key's characters were appended: echo them
  kErased,   // Backspace took the last character off: erase it on the screen
  kEnded,    // Enter
};

// The rules of a typed line, whatever the console's encoding: what one whole
// key press does to a line of `line_size` bytes.  `one_character` tells
// whether the press is a single character of the console's encoding (a
// byte on DOS, where every byte is a letter of the code page; one UTF-8
// character on a terminal); the caller appends or erases accordingly.
inline LineEdit line_edit(std::string_view key, size_t line_size, bool one_character) {
  if (key.empty()) return LineEdit::kIgnored;
  const unsigned char first = static_cast<unsigned char>(key[0]);
  if (key.size() == 1 && (first == '\r' || first == '\n')) return LineEdit::kEnded;
  if (key.size() == 1 && (first == 0x7F || first == 0x08)) {
    return line_size == 0 ? LineEdit::kIgnored : LineEdit::kErased;
  }
  if (first < 0x20 || first == 0x7F || !one_character) return LineEdit::kIgnored;
  return line_size + key.size() > kLineLimit ? LineEdit::kIgnored : LineEdit::kAdded;
}

// Applies one whole key press of UTF-8 input to `line`.  With kErased,
// `erased` holds the bytes taken off (one character, several bytes when it
// was UTF-8).
LineEdit edit_line(std::string& line, std::string_view key, std::string& erased);

// Takes the first cursor position report (ESC [ row ; column R) out of
// `bytes`, leaving every byte before and after it, typed keys among them.
// False when `bytes` holds none.
bool take_cursor_report(std::string& bytes, int& row, int& column);

}  // namespace keys
