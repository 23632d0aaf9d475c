// Names as a DOS program means them, on a file system that tells letter case
// apart.
//
// The kit's programs spell their file names in a fixed case ("duke3d.grp",
// "TILES012.ART", "TILEFIX.EXE"), while game directories hold them in upper
// case (copied from a CD) or lower case (most ports).  An existing entry is
// found under its own spelling; a new file takes the spelling of the entry
// it replaces.  This is the one place where that rule is made.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/forwarding_file_system.h"
#include "platform/listing_cache.h"

namespace platform {

// What a lookup of a name in a directory found.
struct EntryLookup {
  // The entry that the name means; when the listing failed, the best one
  // seen before it did, if any.
  std::optional<std::string> name;
  // ok, or the failure of a directory listing: the name does not exist as
  // spelled, and a case variant may exist that was not seen.
  Status listing;
};

// The entry of directory `dir` ("" is the current directory) that `name`
// means: `name` itself when an entry is spelled so, otherwise the first entry
// in byte order whose name equals it ignoring ASCII case.  With a `cache`,
// the listing of `dir` is taken from it, or kept in it once made.
EntryLookup look_up_entry(FileSystem& files, const std::string& dir, const std::string& name,
                          ListingCache* cache = nullptr);

// `path` with each component that does not exist as spelled replaced by the
// entry that it means, component by component.  From the first component
// that matches nothing on, the rest stays as spelled, so the result names the
// existing file, or the place where a new one would go.  When a directory on
// the way could not be listed, `listing` (if given) receives that failure: a
// file created at the result might then stand beside a variant unseen.
std::string resolve_path(FileSystem& files, const std::string& path, Status* listing = nullptr,
                         ListingCache* cache = nullptr);

// A FileSystem whose every name goes through resolve_path before it reaches
// `inner`.  It makes no file where a directory on the way could not be
// listed, since the new file might stand beside a case variant of its name;
// a temporary counts as made for the name it is to take (`beside`).
// It lists each directory once, and keeps what it listed current with the
// entries made, renamed, linked and removed through it (changes made
// through `inner` directly, or by other programs, are not seen until the
// next change of directory); every call of a FileSystem that changes
// entries must therefore tell its cache.  A directory held through it
// (hold_directory) is looked up once, when it is held: names beneath it as
// the caller spells it are then taken beneath the entry found then, with
// only the rest looked up.
class CaseFoldingFileSystem : public ForwardingFileSystem {
 public:
  explicit CaseFoldingFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  // The calls that make or change entries; the others reach `inner` with
  // their names resolved (inner_name).
  Status create(const std::string& name, unsigned mode, FilePtr& file) override;
  Status create_new(const std::string& name, unsigned mode, FilePtr& file) override;
  Status create_temporary(const std::string& beside, unsigned mode, FilePtr& file, std::string& name) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status rename_new(const std::string& from, const std::string& to) override;
  Status replace_saved(const std::string& from, const std::string& to, const FileInfo& saved,
                       bool& displaced) override;
  Status link_new(const std::string& from, const std::string& to) override;
  Status remove(const std::string& name) override;
  Status change_directory(const std::string& path) override;
  Status hold_directory(const std::string& dir, LockPtr& hold) override;

  // The name under which `name` exists, or would be made.
  std::string resolve(const std::string& name) { return resolved(name, nullptr); }

 private:
  std::string inner_name(const std::string& name) override { return resolve(name); }
  class Hold;
  // A directory held through this file system: its name as the caller
  // spells it and as `inner_` holds it, separators at the end left off.
  struct Held {
    std::string spelled;
    std::string resolved;
    const Lock* hold;
  };

  // resolve_path over this file system's cache, a held directory's name
  // taken as it was found when it was held.
  std::string resolved(const std::string& name, Status* listing);
  // A rename of `inner` (`call`, failing as `op`) between resolved names.
  Status rename_with(Op op, Status (FileSystem::*call)(const std::string&, const std::string&),
                     const std::string& from, const std::string& to);
  // The resolved name for a new file, or the listing failure that forbids it.
  Status resolve_for_create(Op op, const std::string& name, std::string& resolved);
  // Tells the cache how a call that makes the entry `resolved` went.
  Status made(const Status& status, const std::string& resolved);

  ListingCache cache_;
  std::vector<Held> held_;
};

}  // namespace platform
