/*
 * Makes repeatable file contents and compares a game directory after a run with the contents known
 * beforehand. Both checks start from sizes_in and read a file only when its size fits, which
 * spares reading big files in vain. losses looks for old content that is no longer whole,
 * partial_files for present content that matches nothing known.
 */
#include "tests/installer_anomaly/game_files.h"

#include <algorithm>
#include <cstring>

#include "testing/backup_names.h"
#include "testing/files.h"

namespace anomaly {
namespace {

using test_support::is_backup_name;
using test_support::read_file;

// Stops at the first dot and raises ASCII letters only: "tiles012.art" and "TILES012.000" both
// give "TILES012", which ties a backup to its file across letter cases.
std::string upper_stem(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return stem;
}

}  // namespace

std::string noise(size_t size, uint64_t seed) {
  std::string bytes(size, '\0');
  // The + 1 gives seed 0 a non-zero state; from zero the xorshift steps would yield only zeros.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (size_t i = 0; i < size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // The last step copies just what is left: size 10 takes 8 bytes, then 2.
    std::memcpy(&bytes[i], &x, std::min<size_t>(8, size - i));
  }
  return bytes;
}

std::map<std::string, uintmax_t> sizes_in(const fs::path& dir) {
  std::map<std::string, uintmax_t> sizes;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) sizes[e.path().filename().string()] = e.file_size();
  }
  return sizes;
}

std::vector<std::string> losses(const std::map<std::string, std::string>& before, const fs::path& dir) {
  std::vector<std::string> found;
  const std::map<std::string, uintmax_t> now = sizes_in(dir);
  for (const auto& [name, content] : before) {
    auto it = now.find(name);
    if (it == now.end()) {
      found.push_back(name + " is gone");
      continue;
    }
    if (it->second == content.size() && read_file(dir / name) == content) continue;
    // Reported even if the search below finds the old content under another number.
    if (is_backup_name(name)) found.push_back("backup " + name + " was overwritten");
    bool saved = false;
    for (const auto& [other, size] : now) {
      // A backup from before can't vouch for a replaced file: with TILES012.000 already there,
      // tiles012.art needs a new one such as TILES012.001.
      if (saved || before.count(other) || !is_backup_name(other) || upper_stem(other) != upper_stem(name)) continue;
      saved = size == content.size() && read_file(dir / other) == content;
    }
    if (!saved) found.push_back(name + " was replaced without a complete backup");
  }
  return found;
}

std::vector<std::string> temporaries_in(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.' && name.find(".tmp") != std::string::npos) found.push_back(name);
  }
  return found;
}

std::vector<std::string> partial_files(const std::map<std::string, std::string>& before,
                                       const std::map<std::string, std::string>& kit, const fs::path& dir) {
  std::vector<std::string> found;
  const std::vector<std::string> temporaries = temporaries_in(dir);
  for (const auto& [name, size] : sizes_in(dir)) {
    if (std::find(temporaries.begin(), temporaries.end(), name) != temporaries.end()) continue;
    bool whole = false;
    for (const auto* files : {&before, &kit}) {
      for (const auto& [n, content] : *files) {
        // Matched against every known content, whatever its name, because a new backup holds old
        // content under a name that neither map has.
        whole = whole || (content.size() == size && read_file(dir / name) == content);
      }
    }
    if (!whole) found.push_back(name);
  }
  return found;
}

}  // namespace anomaly
