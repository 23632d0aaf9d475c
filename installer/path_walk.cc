#include "installer/path_walk.h"

#include "platform/text.h"

namespace installer {

std::vector<std::string> path_candidates(const std::string& path_value, char list_separator,
                                         char directory_separator, const std::string& program) {
  std::vector<std::string> candidates;
  // Empty entries are left out by the splitter; a lone separator is left out
  // here, as DOS skips it too.
  for (std::string_view entry : platform::list_entries(path_value, list_separator)) {
    if (entry.size() == 1 && entry[0] == directory_separator) continue;
    candidates.push_back(platform::join_path(entry, program, directory_separator));
  }
  return candidates;
}

}  // namespace installer
