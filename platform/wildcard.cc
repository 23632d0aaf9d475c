/*
 * Matches a name against a pattern of * and ? in two parts, split at the last dot of each,
 * ignoring ASCII letter case. Both parts must match, and a name without a dot has an empty
 * extension, so *.* matches README while * alone doesn't match A.TXT.
 */
#include "platform/wildcard.h"

#include "platform/text.h"

namespace platform {

namespace {

struct Split {
  std::string_view name;
  std::string_view extension;  // without the dot
};

Split split_at_last_dot(std::string_view s) {
  size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

bool part_matches(std::string_view pattern, std::string_view part) {
  size_t at = 0;
  for (char p : pattern) {
    // The rest of this pattern part is not looked at: A*B matches AX.
    if (p == '*') return true;
    if (p == '?') {
      if (at < part.size()) ++at;
      continue;
    }
    if (at >= part.size() || ascii_lower(p) != ascii_lower(part[at])) return false;
    ++at;
  }
  return at == part.size();
}

}  // namespace

bool wildcard_matches(std::string_view pattern, std::string_view name) {
  if (name == "." || name == ".." || name.empty()) return false;
  Split p = split_at_last_dot(pattern);
  Split n = split_at_last_dot(name);
  return part_matches(p.name, n.name) && part_matches(p.extension, n.extension);
}

}  // namespace platform
