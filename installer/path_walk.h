// The candidates that the PATH walk tries for a program, in order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

// Each entry of `path_value` (split at `list_separator`; the end counts as one)
// with `directory_separator` appended unless it already ends with one, then
// `program`.  Entries that are then a lone separator (empty entries, or just a
// separator) are skipped.  Entries are used exactly as written.
std::vector<std::string> path_candidates(const std::string& path_value, char list_separator,
                                         char directory_separator, const std::string& program);

// The same candidates one at a time, for a caller that stops at the first
// that serves (the installer's start of the interpreter), without making
// the rest.
class PathWalk {
 public:
  PathWalk(std::string_view path_value, char list_separator, char directory_separator)
      : value_(path_value), list_separator_(list_separator), directory_separator_(directory_separator) {}
  // The next candidate for `program` in `candidate`; false after the last.
  bool next(std::string_view program, std::string& candidate);

 private:
  std::string_view value_;
  char list_separator_;
  char directory_separator_;
  size_t start_ = 0;
};

}  // namespace installer
