#include "platform/listing_cache.h"

#include <algorithm>

#include "platform/host_rules.h"
#include "platform/text.h"

namespace platform {

namespace {

// A cache of the letter-case rules (case_folding.h), which spell paths as
// POSIX does.
constexpr char kDirectorySeparator = kPosixRules.directory_separator;

// Below zero, zero or above as `a` comes before `b`, is alike or comes after
// it with ASCII letters folded.
int compare_folded(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(ascii_lower(a[i]));
    const auto y = static_cast<unsigned char>(ascii_lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The case variants of a name stand together, the first in byte order
// first, so that one binary search finds the variant that a name means.
bool folded_before(const std::string& a, const std::string& b) {
  const int c = compare_folded(a, b);
  return c != 0 ? c < 0 : a < b;
}

// `dir` as the lookups spell a directory: "" for the current one, else
// ending in a separator.
std::string as_directory(const std::string& dir) {
  if (dir.empty() || dir.back() == kDirectorySeparator) return dir;
  return dir + kDirectorySeparator;
}

void split(const std::string& path, std::string& dir, std::string& leaf) {
  const size_t separator = path.find_last_of(kDirectorySeparator);
  dir = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
  leaf = separator == std::string::npos ? path : path.substr(separator + 1);
}

bool names_an_entry(const std::string& leaf) { return !leaf.empty() && leaf != "." && leaf != ".."; }

using Names = std::vector<std::string>;

bool holds(const Names& names, const std::string& name) {
  return std::binary_search(names.begin(), names.end(), name, folded_before);
}

void insert(Names& names, const std::string& name) {
  names.insert(std::lower_bound(names.begin(), names.end(), name, folded_before), name);
}

void erase(Names& names, const std::string& name) {
  auto it = std::lower_bound(names.begin(), names.end(), name, folded_before);
  if (it != names.end() && *it == name) names.erase(it);
}

// The first name of `names` in their order that folds as `name` does.
const std::string* first_alike(const Names& names, const std::string& name) {
  auto it = std::lower_bound(names.begin(), names.end(), name,
                             [](const std::string& entry, const std::string& n) { return compare_folded(entry, n) < 0; });
  return it != names.end() && compare_folded(*it, name) == 0 ? &*it : nullptr;
}

}  // namespace

// A name's variants stand in one of the two lists only: a new entry takes
// the spelling of a variant that is there, so it is made only where every
// variant of its name was removed.
std::optional<std::string> ListingCache::Listing::first_variant(const std::string& name) const {
  if (const std::string* found = first_alike(listed, name)) return *found;
  if (const std::string* found = first_alike(made, name)) return *found;
  return std::nullopt;
}

void ListingCache::Listing::add(const std::string& name) {
  if (!holds(listed, name) && !holds(made, name)) insert(made, name);
}

void ListingCache::Listing::remove(const std::string& name) {
  erase(made, name);
  erase(listed, name);
}

ListingCache::Listing* ListingCache::find(const std::string& dir) {
  for (Listing& listing : listings_) {
    if (listing.dir == dir) return &listing;
  }
  return nullptr;
}

bool ListingCache::find_variant(const std::string& dir, const std::string& name,
                                std::optional<std::string>& variant) const {
  const std::string key = as_directory(dir);
  for (const Listing& listing : listings_) {
    if (listing.dir != key) continue;
    variant = listing.first_variant(name);
    return true;
  }
  return false;
}

void ListingCache::keep(const std::string& dir, std::vector<std::string> names) {
  drop(as_directory(dir));
  std::sort(names.begin(), names.end(), folded_before);
  Listing listing;
  listing.dir = as_directory(dir);
  listing.listed = std::move(names);
  listings_.push_back(std::move(listing));
}

// The listing of the directory of `path`, if kept, once the listings that a
// change of `path` may have made wrong are gone; `leaf` is the entry's name.
ListingCache::Listing* ListingCache::touched(FileSystem& files, const std::string& path, std::string& leaf) {
  std::string dir;
  split(path, dir, leaf);
  if (!names_an_entry(leaf)) {
    clear();
    return nullptr;
  }
  drop_beneath(path);
  drop_others_of(files, dir);
  return find(dir);
}

void ListingCache::added(FileSystem& files, const std::string& path) {
  std::string leaf;
  if (Listing* listing = touched(files, path, leaf)) listing->add(leaf);
}

void ListingCache::removed(FileSystem& files, const std::string& path) {
  std::string leaf;
  Listing* listing = touched(files, path, leaf);
  // A rename between two names of one file leaves both in place.
  if (listing && !files.exists(path)) listing->remove(leaf);
}

void ListingCache::forget(FileSystem& files, const std::string& path) {
  std::string leaf;
  if (Listing* listing = touched(files, path, leaf)) drop(std::string(listing->dir));
}

bool ListingCache::identify(FileSystem& files, Listing& listing) {
  if (listing.identified) return true;
  FileInfo info;
  if (!files.stat(listing.dir.empty() ? "." : listing.dir, info).ok() || info.kind != EntryKind::kDirectory) {
    return false;
  }
  listing.identified = true;
  listing.device = info.device;
  listing.inode = info.inode;
  return true;
}

// The directory of a change may have listings under other spellings ("./"
// beside "", a link to it); those go, unless they are surely of other
// directories.
void ListingCache::drop_others_of(FileSystem& files, const std::string& dir) {
  bool others = false;
  for (const Listing& listing : listings_) others = others || listing.dir != dir;
  if (!others) return;
  Listing probe;
  probe.dir = dir;
  Listing* own = find(dir);
  if (!own) own = &probe;
  const bool known = identify(files, *own);
  const uint64_t device = own->device;
  const uint64_t inode = own->inode;
  for (Listing& listing : listings_) {
    if (known && listing.dir != dir) identify(files, listing);
  }
  auto alias = [&](const Listing& listing) {
    if (listing.dir == dir) return false;
    if (!known || !listing.identified) return true;
    return listing.device == device && listing.inode == inode;
  };
  listings_.erase(std::remove_if(listings_.begin(), listings_.end(), alias), listings_.end());
}

// A directory that was renamed or removed takes the listings under its old
// and its new name with it.
void ListingCache::drop_beneath(const std::string& path) {
  const std::string prefix = as_directory(path);
  auto beneath = [&](const Listing& listing) { return listing.dir.compare(0, prefix.size(), prefix) == 0; };
  listings_.erase(std::remove_if(listings_.begin(), listings_.end(), beneath), listings_.end());
}

void ListingCache::drop(const std::string& dir) {
  auto same = [&](const Listing& listing) { return listing.dir == dir; };
  listings_.erase(std::remove_if(listings_.begin(), listings_.end(), same), listings_.end());
}

}  // namespace platform
