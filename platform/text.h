// Small text helpers that every program shares: ASCII letter case, joining
// and splitting paths, and numbers as text, without the hosted library's
// formatting (the programs also build for a target that has none).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when a and b are equal with ASCII letters compared without case.
bool equal_ignoring_case(std::string_view a, std::string_view b);
std::string to_lower(std::string_view text);

// `dir` and `name` with one separator between them; `name` alone when `dir`
// is empty.
std::string join_path(std::string_view dir, std::string_view name, char separator);

// The entries of a list such as PATH's value, between `separator`s; empty
// entries are left out.
std::vector<std::string_view> list_entries(std::string_view value, char separator);

// `value` in decimal, zero-filled to at least `width` digits after the sign.
std::string decimal(int64_t value, int width = 0);
// `value` in upper-case hexadecimal, zero-filled to at least `width` digits.
std::string hexadecimal(uint32_t value, int width = 0);

}  // namespace platform
