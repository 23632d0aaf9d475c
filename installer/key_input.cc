#include "installer/key_input.h"

#include "platform/utf8.h"

namespace keys {

namespace {

constexpr unsigned char kEscape = 0x1B;
// An escape sequence that has not ended after this many bytes is cut here, so
// a stray ESC [ cannot swallow the keys typed after it.
constexpr size_t kLongestSequence = 32;

size_t sequence_length(std::string_view bytes, bool at_end) {
  unsigned char second = static_cast<unsigned char>(bytes[1]);
  if (second == '[') {
    // The linux console's function keys: ESC [ [ A.
    if (bytes.size() > 2 && bytes[2] == '[') return bytes.size() > 3 ? 4 : (at_end ? 3 : 0);
    for (size_t i = 2; i < bytes.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c >= 0x40 && c <= 0x7E) return i + 1;
      // Not a parameter or intermediate byte: the sequence ended without a final.
      if (c < 0x20 || c > 0x7E) return i;
      if (i + 1 >= kLongestSequence) return i + 1;
    }
    return at_end ? bytes.size() : 0;
  }
  if (second == 'O') return bytes.size() > 2 ? 3 : (at_end ? 2 : 0);
  if (second == kEscape) return 1;
  // Alt with a key: ESC and that key's bytes.
  size_t rest = key_length(bytes.substr(1), at_end);
  return rest == 0 ? 0 : 1 + rest;
}

}  // namespace

size_t key_length(std::string_view bytes, bool at_end) {
  if (bytes.empty()) return 0;
  unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (first == kEscape) {
    if (bytes.size() == 1) return at_end ? 1 : 0;
    return sequence_length(bytes, at_end);
  }
  size_t more = utf8::continuation_count(first);
  for (size_t i = 1; i <= more; ++i) {
    if (i >= bytes.size()) return at_end ? bytes.size() : 0;
    if (!utf8::is_continuation(static_cast<unsigned char>(bytes[i]))) return i;
  }
  return more + 1;
}

LineEdit edit_line(std::string& line, std::string_view key, std::string& erased) {
  // A multi-byte press is a character only when it is one UTF-8 character.
  const bool one_character =
      key.size() <= 1 || key.size() == utf8::continuation_count(static_cast<unsigned char>(key[0])) + 1;
  const LineEdit edit = line_edit(key, line.size(), one_character);
  if (edit == LineEdit::kErased) {
    size_t start = utf8::last_char_start(line);
    erased = line.substr(start);
    line.resize(start);
  } else if (edit == LineEdit::kAdded) {
    line.append(key);
  }
  return edit;
}

namespace {

// The digits at `pos`, as a number; `pos` ends after them.  -1 without digits.
int read_number(const std::string& bytes, size_t& pos) {
  int value = -1;
  while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') {
    value = (value < 0 ? 0 : value) * 10 + (bytes[pos] - '0');
    if (value > 9999) value = 9999;
    ++pos;
  }
  return value;
}

}  // namespace

bool take_cursor_report(std::string& bytes, int& row, int& column) {
  for (size_t start = bytes.find("\x1b["); start != std::string::npos;
       start = bytes.find("\x1b[", start + 1)) {
    size_t pos = start + 2;
    int r = read_number(bytes, pos);
    if (r < 0 || pos >= bytes.size() || bytes[pos] != ';') continue;
    ++pos;
    int c = read_number(bytes, pos);
    if (c < 0 || pos >= bytes.size() || bytes[pos] != 'R') continue;
    row = r;
    column = c;
    bytes.erase(start, pos + 1 - start);
    return true;
  }
  return false;
}

}  // namespace keys
