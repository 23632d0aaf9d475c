// The directory search of DOS: find first (4Eh) and find next (4Fh), with
// the state of a search in the 43-byte data block (DTA) that DOS fills.
#pragma once

#include <cstdint>
#include <string>

#include "platform/directory_search.h"

namespace platform {

// The fields of a DTA after a successful find call.
struct DosFoundEntry {
  uint8_t attributes;
  uint16_t time;
  uint16_t date;
  uint32_t size;
  std::string name;  // 8.3, as DOS spells it (upper case)
};

// The calls themselves, on a DTA of 43 bytes that the caller keeps: each
// call first points DOS at `block`, since anything may have moved DOS's DTA
// in between.  They return 0 or the DOS error code (2, 3 or 18 when nothing
// matches).
int dos_find_first(const std::string& pattern, uint8_t mask, uint8_t* block);
int dos_find_next(uint8_t* block);
DosFoundEntry dos_found_entry(const uint8_t* block);

class DosSearch : public DirectorySearch {
 public:
  // DOS matches the pattern and the mask itself, in the directory's order,
  // "." and ".." included where the mask lets directories through.
  Status find_first(const std::string& pattern, uint8_t mask, FindData& data) override;
  Status find_next(FindData& data) override;
};

}  // namespace platform
