// The listings of directories that the letter-case lookups of one run have
// taken, kept so that each directory is listed once rather than once for
// every name that is not spelled as it exists there: an installation into a
// directory of many entries then costs in proportion to the files and the
// entries, not to their product.
//
// A kept listing follows the changes that the run reports to it (the
// entries its own file system makes, renames and removes); changes made by
// anyone else are not seen until the run changes directory.  Where the
// cache cannot tell what a change did, it drops what the change may have
// touched, and the next lookup lists that directory again.  A run makes a
// few dozen entries: they are kept beside the listing, which a new entry
// therefore does not move, while an entry listed and then removed is taken
// out of the listing itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace platform {

class ListingCache {
 public:
  // Whether a listing of directory `dir` is kept; if so, `variant` becomes
  // the first of its names in byte order that equals `name` ignoring ASCII
  // case, if any.
  bool find_variant(const std::string& dir, const std::string& name, std::optional<std::string>& variant) const;
  // Keeps `names`, a complete listing of `dir`.
  void keep(const std::string& dir, std::vector<std::string> names);

  // After the entry `path` (as the lookups spell it) was made, or given to
  // a rename as its new name.
  void added(FileSystem& files, const std::string& path);
  // After the entry `path` was removed, or renamed away.
  void removed(FileSystem& files, const std::string& path);
  // After a change of `path` that failed, and may have done anything.
  void forget(FileSystem& files, const std::string& path);
  void clear() { listings_.clear(); }

 private:
  // The names of a directory, both lists sorted by their folded spelling,
  // then by their bytes.
  struct Listing {
    std::string dir;                  // as the lookups spell it, with a separator at its end
    std::vector<std::string> listed;  // as listed, less those removed since
    std::vector<std::string> made;    // made since, none of them in `listed`
    bool identified = false;          // whether device and inode are known
    uint64_t device = 0;
    uint64_t inode = 0;

    std::optional<std::string> first_variant(const std::string& name) const;
    void add(const std::string& name);
    void remove(const std::string& name);
  };

  Listing* find(const std::string& dir);
  Listing* touched(FileSystem& files, const std::string& path, std::string& leaf);
  bool identify(FileSystem& files, Listing& listing);
  void drop_others_of(FileSystem& files, const std::string& dir);
  void drop_beneath(const std::string& path);
  void drop(const std::string& dir);

  std::vector<Listing> listings_;
};

}  // namespace platform
