#include "platform/case_folding.h"

#include <cstddef>
#include <memory>

#include "platform/host_rules.h"
#include "platform/text.h"

namespace platform {

namespace {

// The letter-case rules serve the hosts whose file systems tell names apart
// by case; they spell paths as POSIX does.  Hosts that ignore case (DOS,
// Windows) leave these rules out and find every spelling themselves.
constexpr char kDirectorySeparator = kPosixRules.directory_separator;

}  // namespace

EntryLookup look_up_entry(FileSystem& files, const std::string& dir, const std::string& name, ListingCache* cache) {
  EntryLookup found;
  if (name.empty()) return found;
  if (files.exists(join_path(dir, name, kDirectorySeparator))) {
    found.name = name;
    return found;
  }
  if (cache && cache->find_variant(dir, name, found.name)) return found;
  std::vector<std::string> names;
  Status listed = files.list(dir, names);
  // A directory that is not there holds no variant either.
  if (!listed.ok() && !listed.is_missing()) found.listing = listed;
  for (const std::string& candidate : names) {
    if (!equal_ignoring_case(candidate, name)) continue;
    if (!found.name || candidate < *found.name) found.name = candidate;
  }
  // Only a complete listing can stand for the directory later.
  if (cache && listed.ok()) cache->keep(dir, std::move(names));
  return found;
}

namespace {

// The components of `path` from `pos` on, each replaced by the entry it
// means, after `result`: the part of the path resolved already.
std::string resolve_from(FileSystem& files, std::string result, const std::string& path, size_t pos,
                         Status* listing, ListingCache* cache) {
  bool matching = true;
  while (pos <= path.size()) {
    size_t end = path.find(kDirectorySeparator, pos);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(pos, end - pos);
    if (matching && !component.empty() && component != "." && component != "..") {
      EntryLookup found = look_up_entry(files, result, component, cache);
      if (found.name) {
        component = *found.name;
      } else {
        matching = false;
        if (listing) *listing = found.listing;
      }
    }
    result += component;
    if (end < path.size()) result += kDirectorySeparator;
    pos = end + 1;
  }
  return result;
}

// Where `name` is directory `dir` or lies beneath it, as spelled: the
// position in `name` of what lies beneath it, past the separators;
// std::string::npos where it does not.
size_t beneath(const std::string& dir, const std::string& name) {
  if (dir.empty() || name.compare(0, dir.size(), dir) != 0) return std::string::npos;
  size_t at = dir.size();
  if (at < name.size() && name[at] != kDirectorySeparator && dir.back() != kDirectorySeparator) {
    return std::string::npos;
  }
  while (at < name.size() && name[at] == kDirectorySeparator) ++at;
  return at;
}

// `path` without the separators at its end, but a root alone.
std::string without_end_separators(std::string path) {
  while (path.size() > 1 && path.back() == kDirectorySeparator) path.pop_back();
  return path;
}

}  // namespace

std::string resolve_path(FileSystem& files, const std::string& path, Status* listing, ListingCache* cache) {
  if (listing) *listing = Status();
  std::string result;
  size_t pos = 0;
  if (!path.empty() && path[0] == kDirectorySeparator) {
    result = std::string(1, kDirectorySeparator);
    pos = 1;
  }
  return resolve_from(files, std::move(result), path, pos, listing, cache);
}

// Lets go of the directory that `inner` holds, after the names beneath it
// have stopped being taken there.
class CaseFoldingFileSystem::Hold : public Lock {
 public:
  Hold(CaseFoldingFileSystem& files, LockPtr inner) : files_(files), inner_(std::move(inner)) {}
  ~Hold() override {
    std::vector<Held>& held = files_.held_;
    for (size_t i = 0; i < held.size(); ++i) {
      if (held[i].hold == this) {
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }

 private:
  CaseFoldingFileSystem& files_;
  LockPtr inner_;
};

std::string CaseFoldingFileSystem::resolved(const std::string& name, Status* listing) {
  const Held* found = nullptr;
  size_t rest = 0;
  for (const Held& held : held_) {
    const size_t at = beneath(held.spelled, name);
    if (at != std::string::npos && (!found || held.spelled.size() > found->spelled.size())) {
      found = &held;
      rest = at;
    }
  }
  if (!found) return resolve_path(inner_, name, listing, &cache_);
  if (listing) *listing = Status();
  // The separators as the caller spells them.
  std::string result = found->resolved + name.substr(found->spelled.size(), rest - found->spelled.size());
  if (rest == name.size()) return result;
  return resolve_from(inner_, std::move(result), name, rest, listing, &cache_);
}

Status CaseFoldingFileSystem::resolve_for_create(Op op, const std::string& name, std::string& resolved) {
  Status listing;
  resolved = this->resolved(name, &listing);
  if (!listing.ok()) return Status::failure(op, listing.code(), name, listing.host_code());
  return Status();
}

// Every call that makes an entry ends here. After a failure it is not certain what the directory
// holds, so what the cache knew is given up.
Status CaseFoldingFileSystem::made(const Status& status, const std::string& resolved) {
  if (status.ok()) {
    cache_.added(inner_, resolved);
  } else {
    cache_.forget(inner_, resolved);
  }
  return status;
}

Status CaseFoldingFileSystem::create(const std::string& name, unsigned mode, FilePtr& file) {
  std::string resolved;
  if (Status s = resolve_for_create(Op::kCreate, name, resolved); !s.ok()) return s;
  return made(inner_.create(resolved, mode, file), resolved);
}

Status CaseFoldingFileSystem::create_new(const std::string& name, unsigned mode, FilePtr& file) {
  std::string resolved;
  if (Status s = resolve_for_create(Op::kCreateNew, name, resolved); !s.ok()) return s;
  return made(inner_.create_new(resolved, mode, file), resolved);
}

Status CaseFoldingFileSystem::create_temporary(const std::string& beside, unsigned mode, FilePtr& file,
                                               std::string& name) {
  std::string resolved;
  if (Status s = resolve_for_create(Op::kCreateTemporary, beside, resolved); !s.ok()) return s;
  Status s = inner_.create_temporary(resolved, mode, file, name);
  // The entry that now exists is the one inner_ chose, not `beside`; after a failure only `beside`
  // is known.
  return made(s, s.ok() ? name : resolved);
}

// Shared by the three renames; `call` picks which one runs on inner_. The target is resolved
// first, so that a failed listing ends the call before anything is changed.
Status CaseFoldingFileSystem::rename_with(Op op, Status (FileSystem::*call)(const std::string&, const std::string&),
                                          const std::string& from, const std::string& to) {
  std::string target;
  if (Status s = resolve_for_create(op, to, target); !s.ok()) return s;
  std::string source = resolve(from);
  Status s = (inner_.*call)(source, target);
  // The source leaves the cache before made() enters the target. Both can resolve to the same
  // entry, as when only letter case differs, and in the other order that entry would be lost from
  // the cache.
  if (s.ok()) {
    cache_.removed(inner_, source);
  } else {
    cache_.forget(inner_, source);
  }
  return made(s, target);
}

Status CaseFoldingFileSystem::rename(const std::string& from, const std::string& to) {
  return rename_with(Op::kRename, &FileSystem::rename, from, to);
}

Status CaseFoldingFileSystem::rename_new(const std::string& from, const std::string& to) {
  return rename_with(Op::kRenameNew, &FileSystem::rename_new, from, to);
}

Status CaseFoldingFileSystem::replace_saved(const std::string& from, const std::string& to, const FileInfo& saved,
                                            bool& displaced) {
  displaced = false;
  std::string target;
  if (Status s = resolve_for_create(Op::kRename, to, target); !s.ok()) return s;
  std::string source = resolve(from);
  Status s = inner_.replace_saved(source, target, saved, displaced);
  // A file displaced by the exchange holds the source's name still.
  if (s.ok() && !displaced) {
    cache_.removed(inner_, source);
  } else if (!s.ok()) {
    cache_.forget(inner_, source);
  }
  return made(s, target);
}

Status CaseFoldingFileSystem::link_new(const std::string& from, const std::string& to) {
  std::string target;
  if (Status s = resolve_for_create(Op::kLinkNew, to, target); !s.ok()) return s;
  // Only the target is reported to the cache, because a link leaves the source where it was.
  return made(inner_.link_new(resolve(from), target), target);
}

Status CaseFoldingFileSystem::remove(const std::string& name) {
  std::string resolved = resolve(name);
  Status s = inner_.remove(resolved);
  if (s.ok()) {
    cache_.removed(inner_, resolved);
  } else {
    cache_.forget(inner_, resolved);
  }
  return s;
}

Status CaseFoldingFileSystem::change_directory(const std::string& path) {
  Status s = inner_.change_directory(resolve(path));
  // Names of the listings are relative to the directory that was current.
  if (s.ok()) cache_.clear();
  return s;
}

Status CaseFoldingFileSystem::hold_directory(const std::string& dir, LockPtr& hold) {
  if (dir.empty()) return inner_.hold_directory(dir, hold);
  const std::string found = without_end_separators(resolve(dir));
  LockPtr inner;
  Status s = inner_.hold_directory(found, inner);
  if (!inner) return s;
  auto own = std::make_unique<Hold>(*this, std::move(inner));
  held_.push_back(Held{without_end_separators(dir), found, own.get()});
  hold = std::move(own);
  return s;
}

}  // namespace platform
