/*
 * Turns names into the spellings that exist on disk, keeping no state between calls. The path walk
 * goes from left to right and looks a component up in the already resolved part before it, so a
 * corrected directory name serves the next lookup. A directory is listed only when lstat does not
 * find the exact spelling.
 */
#include "platform/name_case.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace platform {

namespace {

// lstat does not follow links, so a dangling symbolic link still counts as an entry.
bool exists_as_spelled(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string join(const std::string& dir, const std::string& name) {
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace

EntryLookup look_up_entry(const std::string& dir, const std::string& name) {
  EntryLookup found;
  if (name.empty()) return found;
  if (exists_as_spelled(join(dir, name))) {
    found.name = name;
    return found;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.empty() ? "." : dir.c_str()), ::closedir);
  if (!d) {
    // A directory that is not there holds no variant either.
    if (errno != ENOENT && errno != ENOTDIR) found.error = errno != 0 ? errno : EIO;
    return found;
  }
  for (;;) {
    // readdir returns null both at the end and on failure; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const dirent* e = ::readdir(d.get());
    if (!e) {
      // A listing cut short may have missed a variant earlier in byte order.
      found.error = errno;
      return found;
    }
    std::string_view candidate(e->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (!equal_ignoring_case(candidate, name)) continue;
    // Entries come in no promised order, so the listing is read to its end: "A.ART" replaces
    // "a.art", as capitals sort first.
    if (!found.name || candidate < *found.name) found.name = std::string(candidate);
  }
}

std::optional<std::string> find_entry(const std::string& dir, const std::string& name) {
  return look_up_entry(dir, name).name;
}

std::string resolve_path(const std::string& path, int* listing_error) {
  if (listing_error) *listing_error = 0;
  std::string result;
  size_t pos = 0;
  if (!path.empty() && path[0] == '/') {
    result = "/";
    pos = 1;
  }
  bool matching = true;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string component = path.substr(pos, slash - pos);
    std::string spelled = component;
    // After a miss nothing more is looked up: where only "MAPS" exists, "maps/new/x" becomes
    // "MAPS/new/x".
    if (matching && !component.empty() && component != "." && component != "..") {
      EntryLookup found = look_up_entry(result, component);
      if (found.name) {
        spelled = *found.name;
      } else {
        matching = false;
        if (listing_error) *listing_error = found.error;
      }
    }
    result += spelled;
    if (slash < path.size()) result += '/';
    pos = slash + 1;
  }
  return result;
}

}  // namespace platform
