#include "installer/path_walk.h"

std::vector<std::string> path_candidates(const std::string& path_value, char list_separator,
                                         char directory_separator, const std::string& program) {
  std::vector<std::string> candidates;
  std::string entry;
  // One position past the end stands for a separator, so the last entry needs none.
  for (size_t at = 0; at <= path_value.size(); ++at) {
    if (at < path_value.size() && path_value[at] != list_separator) {
      entry.push_back(path_value[at]);
      continue;
    }
    if (entry.empty() || entry.back() != directory_separator) entry.push_back(directory_separator);
    if (entry.size() > 1) candidates.push_back(entry + program);
    entry.clear();
  }
  return candidates;
}
