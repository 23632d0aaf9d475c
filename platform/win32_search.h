// The search of a directory on Windows: FindFirstFileW over every entry,
// matched by the kit's own wildcard rules (Windows' own matching also
// takes the short 8.3 names, and a "*.ART" of its would find "A.ARTX"),
// with the attributes the search itself reports.  Matches come in byte
// order of their names, as from ListingSearch, so runs are reproducible.
#pragma once

#include "platform/directory_search.h"

namespace platform {

class Win32Search : public DirectorySearch {
 public:
  Status find_first(const std::string& pattern, uint8_t mask, FindData& data) override;
  Status find_next(FindData& data) override;
};

}  // namespace platform
