#include "interpreter/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/name_case.h"

namespace {

std::optional<std::string> find_in(const std::string& dir, const std::string& name) {
  for (const char* extension : {"", ".COM", ".EXE"}) {
    auto entry = platform::find_entry(dir, name + extension);
    if (!entry) continue;
    std::string path = dir.empty() ? *entry : dir + (dir.back() == '/' ? "" : "/") + *entry;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) {
      // A bare name would send posix_spawn nowhere else, but keep it explicit.
      return dir.empty() ? "./" + path : path;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> find_program(const std::string& name, const std::string& path_value) {
  if (name.empty()) return std::nullopt;
  size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) {
    std::string dir = platform::resolve_path(name.substr(0, slash + 1));
    return find_in(dir, name.substr(slash + 1));
  }
  if (auto found = find_in("", name)) return found;
  size_t start = 0;
  while (start <= path_value.size()) {
    size_t end = path_value.find(':', start);
    if (end == std::string::npos) end = path_value.size();
    std::string dir = path_value.substr(start, end - start);
    if (!dir.empty()) {
      if (auto found = find_in(dir, name)) return found;
    }
    start = end + 1;
  }
  return std::nullopt;
}
