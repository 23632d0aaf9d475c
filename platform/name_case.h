// Names as a DOS program means them on a file system that tells letter case apart.
//
// The kit's programs spell their file names in a fixed case ("duke3d.grp",
// "TILES012.ART", "TILEFIX.EXE"), while game directories hold them in upper case
// (copied from a CD) or lower case (most ports).  An existing entry is found
// under its own spelling; a new file takes the spelling of the entry it replaces.
#pragma once

#include <optional>
#include <string>

#include "platform/text.h"

namespace platform {

// What a lookup of a name in a directory found.
struct EntryLookup {
  // The entry that the name means; when the listing failed, the best one
  // seen before it did, if any.
  std::optional<std::string> name;
  // 0, or the errno of a directory listing that failed: the name does not
  // exist as spelled, and a case variant may exist that was not seen.
  int error = 0;
};

// The entry of directory `dir` ("" is the current directory) that `name` means:
// `name` itself when an entry is spelled so, otherwise the first entry in byte
// order whose name equals it ignoring ASCII case.
EntryLookup look_up_entry(const std::string& dir, const std::string& name);

// The same, for callers to whom an unreadable directory is as good as one
// without such an entry: nullopt when none was found.
std::optional<std::string> find_entry(const std::string& dir, const std::string& name);

// `path` with each component that does not exist as spelled replaced by the
// entry that it means (see find_entry), component by component.  From the
// first component that matches nothing on, the rest stays as spelled, so the
// result names the existing file, or the place where a new one would go.
// When a directory on the way could not be listed to look for a variant,
// `listing_error` (if given) receives that errno, else 0: a file created at
// the result might then stand beside a variant that was not seen.
std::string resolve_path(const std::string& path, int* listing_error = nullptr);

}  // namespace platform
