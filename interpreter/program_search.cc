#include "interpreter/program_search.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/case_folding.h"
#include "platform/host_conventions.h"
#include "platform/listing_cache.h"
#include "platform/text.h"

namespace interpreter {

namespace {

using platform::kDirectorySeparator;

// A regular file that this process may execute.  Whether it may is the
// host's to say for this user, which no mode bits alone tell.
bool is_program(platform::FileSystem& files, const std::string& path) {
  platform::FileInfo info;
  return files.stat(path, info).ok() && info.kind == platform::EntryKind::kFile &&
         ::access(path.c_str(), X_OK) == 0;
}

// One listing of `dir` serves its three names.
std::optional<std::string> find_in(platform::FileSystem& files, const std::string& dir, const std::string& name) {
  platform::ListingCache cache;
  for (const char* extension : {"", ".COM", ".EXE"}) {
    auto entry = platform::look_up_entry(files, dir, name + extension, &cache).name;
    if (!entry) continue;
    std::string path = platform::join_path(dir, *entry, kDirectorySeparator);
    // A bare name would send posix_spawn nowhere else, but keep it explicit.
    if (is_program(files, path)) return dir.empty() ? std::string(".") + kDirectorySeparator + path : path;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_program(platform::FileSystem& files, const std::string& name,
                                        const std::string& path_value) {
  if (name.empty()) return std::nullopt;
  size_t slash = name.find_last_of(kDirectorySeparator);
  if (slash != std::string::npos) {
    std::string dir = platform::resolve_path(files, name.substr(0, slash + 1));
    return find_in(files, dir, name.substr(slash + 1));
  }
  if (auto found = find_in(files, "", name)) return found;
  // A directory that PATH names twice (/bin and /usr/bin are often one) has
  // nothing new the second time.
  std::vector<platform::FileInfo> searched;
  for (std::string_view dir : platform::list_entries(path_value, platform::kPathListSeparator)) {
    platform::FileInfo info;
    if (files.stat(std::string(dir), info).ok()) {
      if (std::any_of(searched.begin(), searched.end(), [&](const auto& seen) { return seen.same_file(info); })) {
        continue;
      }
      searched.push_back(info);
    }
    if (auto found = find_in(files, std::string(dir), name)) return found;
  }
  return std::nullopt;
}

}  // namespace interpreter
