// The search of a directory for the entries that match a wildcard pattern,
// as DOS's find first / find next calls make it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/host_rules.h"
#include "platform/status.h"

namespace platform {

// The state of one search, as find_first leaves it for find_next.
struct FindData {
  std::string name;        // the entry just found, as the directory spells it
  uint8_t attributes = 0;  // its attribute bits
  // Host state: the matches still to come (a listing host), or the DOS
  // call's own data block.
  std::vector<std::string> pending_names;
  std::vector<uint8_t> pending_attributes;
  size_t next = 0;
  uint8_t dos_block[43] = {};
};

class DirectorySearch {
 public:
  virtual ~DirectorySearch() = default;
  // Entries of the pattern's directory (the current one when it has none)
  // whose names match its last component (DOS wildcards, ignoring case).
  // Hidden, system and directory entries only when `mask` has their bit;
  // normal files always.  kNoMoreFiles when none match (more).
  virtual Status find_first(const std::string& pattern, uint8_t mask, FindData& data) = 0;
  virtual Status find_next(FindData& data) = 0;
};

// find_next of a host that found every match at find_first: the next of
// `data.pending_names`, or kNoMoreFiles.
Status next_pending(FindData& data);

// A search over any FileSystem that lists whole directories, for hosts
// without a search of their own: the matches come in byte order of their
// names, since a listing's order means nothing and runs must be
// reproducible.  The host's directory separator (in `rules`) ends a
// pattern's directory.
class ListingSearch : public DirectorySearch {
 public:
  ListingSearch(FileSystem& files, HostRules rules) : files_(files), separator_(rules.directory_separator) {}
  Status find_first(const std::string& pattern, uint8_t mask, FindData& data) override;
  Status find_next(FindData& data) override;

 private:
  FileSystem& files_;
  char separator_;
};

}  // namespace platform
