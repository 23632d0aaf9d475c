// The installer's wildcard matcher and path split on arbitrary bytes: the
// input up to its first NUL is a pattern, the rest a name (without a NUL, the
// whole input is both).  The checks are laws of the rules, not replays of the
// code: a name matches itself whatever its letter case, "*.*" matches every
// name, turning a pattern's character into a wildcard never loses a match, and
// a split path joins back into the path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/fixture.h"
#include "installer/backup_name.h"
#include "platform/wildcard.h"

namespace {

using fuzzing::require;
using installer::PathParts;
using installer::backup_name;
using installer::split_path;

// Longer patterns are cut for the checks that try every position.
constexpr size_t kWidenLimit = 64;

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

bool special(std::string_view name) { return name.empty() || name == "." || name == ".."; }

void check_matching(const std::string& pattern, const std::string& name) {
  bool matches = platform::wildcard_matches(pattern, name);
  require(platform::wildcard_matches(upper(pattern), lower(name)) == matches &&
              platform::wildcard_matches(lower(pattern), upper(name)) == matches,
          "letter case never changes a match");
  if (special(name)) {
    require(!matches, "\".\", \"..\" and the empty name match nothing");
    require(!platform::wildcard_matches("*.*", name), "\"*.*\" passes over \".\" and \"..\"");
    return;
  }
  require(platform::wildcard_matches(name, name), "a name matches itself");
  require(platform::wildcard_matches(upper(name), lower(name)) && platform::wildcard_matches(lower(name), upper(name)),
          "a name matches itself in any letter case");
  require(platform::wildcard_matches("*.*", name), "\"*.*\" matches every name");

  // "?" in the place of every character but the dots keeps the parts' lengths.
  std::string questions = name;
  for (char& c : questions) {
    if (c != '.') c = '?';
  }
  require(platform::wildcard_matches(questions, name), "a \"?\" for each character matches");

  if (!matches) return;
  std::string widened = pattern.substr(0, kWidenLimit);
  if (!platform::wildcard_matches(widened, name)) return;  // the cut moved the last dot
  for (size_t i = 0; i < widened.size(); ++i) {
    char c = widened[i];
    if (c == '.') continue;
    std::string any = widened;
    any[i] = '*';
    require(platform::wildcard_matches(any, name), "a \"*\" in the place of a character keeps a match");
    if (c == '*') continue;
    any[i] = '?';
    require(platform::wildcard_matches(any, name), "a \"?\" in the place of a character keeps a match");
  }
}

void check_split(const std::string& path) {
  PathParts parts = split_path(path, '/');
  require(parts.directory + parts.name + parts.extension == path, "the parts join back into the path");
  require(parts.directory.empty() || parts.directory.back() == '/', "the directory part ends at a separator");
  require(parts.name.find_first_of("/.") == std::string::npos, "the name part holds no separator and no dot");
  require(parts.extension.find('/') == std::string::npos, "the extension holds no separator");
  require(parts.extension.empty() || parts.extension[0] == '.', "the extension starts at its dot");

  for (unsigned number : {0u, 7u, 42u, 999u}) {
    char digits[8];
    std::snprintf(digits, sizeof digits, ".%03u", number);
    std::string backup = backup_name(path, number, '/');
    require(backup == parts.directory + parts.name + digits, "a backup replaces the extension by its number");
    PathParts again = split_path(backup, '/');
    require(again.directory == parts.directory && again.name == parts.name && again.extension == digits,
            "a backup name splits into the same directory and name");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t nul = input.find('\0');
  std::string pattern = nul == std::string::npos ? input : input.substr(0, nul);
  std::string name = nul == std::string::npos ? input : input.substr(nul + 1);
  check_matching(pattern, name);
  check_split(input);
  check_split(name);
  return 0;
}
