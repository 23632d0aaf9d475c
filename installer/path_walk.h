// The candidates that the PATH walk tries for a program, in order.
#pragma once

#include <string>
#include <vector>

namespace installer {

// Each entry of `path_value` (split at `list_separator`; the end counts as one)
// with `directory_separator` appended unless it already ends with one, then
// `program`.  Entries that are then a lone separator (empty entries, or just a
// separator) are skipped.  Entries are used exactly as written.
std::vector<std::string> path_candidates(const std::string& path_value, char list_separator,
                                         char directory_separator, const std::string& program);

}  // namespace installer
