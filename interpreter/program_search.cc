#include "interpreter/program_search.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/case_folding.h"
#include "platform/host_rules.h"
#include "platform/listing_cache.h"
#include "platform/text.h"

namespace interpreter {

namespace {

// The stand-in interpreter runs on POSIX alone.
constexpr char kDirectorySeparator = platform::kPosixRules.directory_separator;

// A regular file that this process may execute.  Whether it may is the
// host's to say for this user, which no mode bits alone tell.
bool is_program(platform::FileSystem& files, const std::string& path) {
  platform::FileInfo info;
  return files.stat(path, info).ok() && info.kind == platform::EntryKind::kFile &&
         ::access(path.c_str(), X_OK) == 0;
}

using Start = std::function<bool(const std::string&)>;

// One listing of `dir` serves its three names.
bool find_in(platform::FileSystem& files, const std::string& dir, const std::string& name, const Start& start) {
  platform::ListingCache cache;
  for (const char* extension : {"", ".COM", ".EXE"}) {
    auto entry = platform::look_up_entry(files, dir, name + extension, &cache).name;
    if (!entry) continue;
    std::string path = platform::join_path(dir, *entry, kDirectorySeparator);
    // A bare name would send posix_spawn nowhere else, but keep it explicit.
    if (dir.empty()) path = std::string(".") + kDirectorySeparator + path;
    if (is_program(files, path) && start(path)) return true;
  }
  return false;
}

}  // namespace

bool find_program(platform::FileSystem& files, const std::string& name, const std::string& path_value,
                  const Start& start) {
  if (name.empty()) return false;
  size_t slash = name.find_last_of(kDirectorySeparator);
  if (slash != std::string::npos) {
    std::string dir = platform::resolve_path(files, name.substr(0, slash + 1));
    return find_in(files, dir, name.substr(slash + 1), start);
  }
  if (find_in(files, "", name, start)) return true;
  // A directory that PATH names twice (/bin and /usr/bin are often one, or
  // the current one again) has nothing new the second time.
  std::vector<platform::FileInfo> searched(1);
  if (!files.stat(".", searched[0]).ok()) searched.clear();
  for (std::string_view dir : platform::list_entries(path_value, platform::kPosixRules.path_list_separator)) {
    platform::FileInfo info;
    if (files.stat(std::string(dir), info).ok()) {
      if (std::any_of(searched.begin(), searched.end(), [&](const auto& seen) { return seen.same_file(info); })) {
        continue;
      }
      searched.push_back(info);
    }
    if (find_in(files, std::string(dir), name, start)) return true;
  }
  return false;
}

}  // namespace interpreter
