/*
 * Compares, splits, joins and formats text without locale or library formatting. Numbers are built
 * digit by digit from the lowest, then appended in reverse.
 */
#include "platform/text.h"

namespace platform {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string to_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Only the end of `dir` is looked at; a separator that begins `name` is kept.
std::string join_path(std::string_view dir, std::string_view name, char separator) {
  std::string path(dir);
  if (!path.empty() && path.back() != separator) path.push_back(separator);
  path.append(name);
  return path;
}

// The entries are views into `value`, whose text must outlive them. For "a;;b" the empty range at
// 2 is skipped, and start ends at 5, past the size of 4.
std::vector<std::string_view> list_entries(std::string_view value, char separator) {
  std::vector<std::string_view> entries;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find(separator, start);
    if (end == std::string_view::npos) end = value.size();
    if (end > start) entries.push_back(value.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

std::string decimal(int64_t value, int width) {
  // Through the unsigned value, so that the lowest number has a magnitude too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Room enough: the largest 64-bit magnitude has 20 digits.
  char digits[24];
  int n = 0;
  // Most numbers fit in 32 bits, whose division a 16-bit host does in one
  // instruction rather than a call of a thousand.
  while (magnitude > UINT32_MAX) {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  auto low = static_cast<uint32_t>(magnitude);
  do {
    digits[n++] = static_cast<char>('0' + low % 10);
    low /= 10;
  } while (low != 0);
  std::string text = value < 0 ? "-" : "";
  // The sign is not counted: -5 with width 3 gives "-005".
  if (width > n) text.append(static_cast<size_t>(width - n), '0');
  while (n > 0) text.push_back(digits[--n]);
  return text;
}

std::string hexadecimal(uint32_t value, int width) {
  char digits[12];
  int n = 0;
  // Runs at least once, so that 0 gives "0" and not an empty text.
  do {
    digits[n++] = "0123456789ABCDEF"[value % 16];
    value /= 16;
  } while (value != 0);
  std::string text;
  if (width > n) text.append(static_cast<size_t>(width - n), '0');
  while (n > 0) text.push_back(digits[--n]);
  return text;
}

}  // namespace platform
