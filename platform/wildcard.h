// DOS wildcard matching on the host's names.
#pragma once

#include <string_view>

namespace platform {

// True when `name` matches `pattern`, ignoring ASCII case.  Both split at their
// last dot into name and extension, matched part by part: "*" matches the
// rest of its part, "?" one character, or none at the end of its part.  "."
// and ".." never match.
bool wildcard_matches(std::string_view pattern, std::string_view name);

}  // namespace platform
