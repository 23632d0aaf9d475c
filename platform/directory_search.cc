#include "platform/directory_search.h"

#include <algorithm>

#include "platform/text.h"
#include "platform/wildcard.h"

namespace platform {

namespace {

// What an entry that cannot be looked at through its name (a dangling
// link) counts as: neither file nor directory.
uint8_t attributes_of_unreadable(const std::string& name) {
  uint8_t attributes = kSystem;
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= kHidden;
  return attributes;
}

}  // namespace

Status ListingSearch::find_first(const std::string& pattern, uint8_t mask, FindData& data) {
  data = FindData{};
  size_t slash = pattern.find_last_of(separator_);
  std::string dir = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
  std::string name_pattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  std::vector<std::string> names;
  if (Status s = files_.list(dir, names); !s.ok()) {
    if (s.code() == Code::kNotFound) return Status::failure(Op::kFindFirst, Code::kPathNotFound, pattern, s.host_code());
    return Status::failure(Op::kFindFirst, s.code(), pattern, s.host_code());
  }
  // The host's directory order means nothing; byte order keeps runs reproducible.
  std::sort(names.begin(), names.end());
  const uint8_t hidden_kinds = kHidden | kSystem | kDirectory;
  for (std::string& name : names) {
    if (!wildcard_matches(name_pattern, name)) continue;
    std::string path = join_path(dir, name, separator_);
    FileInfo info;
    uint8_t attributes = 0;
    if (files_.stat(path, info).ok()) {
      attributes = info.attributes;
    } else if (files_.exists(path)) {
      attributes = attributes_of_unreadable(name);
    } else {
      continue;
    }
    if (attributes & hidden_kinds & ~mask) continue;
    data.pending_names.push_back(std::move(name));
    data.pending_attributes.push_back(attributes);
  }
  // Nothing found is find_first's own failure, about the pattern it was given.
  if (data.pending_names.empty()) return Status::failure(Op::kFindFirst, Code::kNoMoreFiles, pattern);
  return find_next(data);
}

Status next_pending(FindData& data) {
  if (data.next >= data.pending_names.size()) return Status::failure(Op::kFindNext, Code::kNoMoreFiles, "");
  data.name = data.pending_names[data.next];
  data.attributes = data.pending_attributes[data.next];
  ++data.next;
  return Status();
}

Status ListingSearch::find_next(FindData& data) { return next_pending(data); }

}  // namespace platform
