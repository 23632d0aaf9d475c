/*
 * Cuts a PATH value into entries and joins each with a program's name, one candidate per call; the
 * whole list comes from draining the same walk, so both keep one order.
 */
#include "installer/path_walk.h"

#include "platform/text.h"

namespace installer {

bool PathWalk::next(std::string_view program, std::string& candidate) {
  while (start_ <= value_.size()) {
    size_t end = value_.find(list_separator_, start_);
    if (end == std::string_view::npos) end = value_.size();
    const std::string_view entry = value_.substr(start_, end - start_);
    // Moved on before the skip below, or an empty entry would be read again forever; after the
    // last entry it is size + 1, which ends the loop.
    start_ = end + 1;
    // An empty entry, or a lone separator, is left out, as DOS skips it too.
    if (entry.empty() || (entry.size() == 1 && entry[0] == directory_separator_)) continue;
    candidate = platform::join_path(entry, program, directory_separator_);
    return true;
  }
  return false;
}

std::vector<std::string> path_candidates(const std::string& path_value, char list_separator,
                                         char directory_separator, const std::string& program) {
  std::vector<std::string> candidates;
  PathWalk walk(path_value, list_separator, directory_separator);
  for (std::string candidate; walk.next(program, candidate);) candidates.push_back(candidate);
  return candidates;
}

}  // namespace installer
