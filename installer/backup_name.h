// Numbered backup names: the extension of a path replaced by three digits.
#pragma once

#include <string>

namespace installer {

// `separator` is the host's directory separator.
struct PathParts {
  std::string directory;  // up to and including the last directory separator
  std::string name;       // from there up to the first "." after it
  std::string extension;  // from that "." to the end, dot included
};

PathParts split_path(const std::string& path, char separator);

// "TILES012.ART" and 2 give "TILES012.002"; 256 gives "TILES012.256".  Numbers
// over 999 have no three-digit name and are not asked for.
std::string backup_name(const std::string& path, unsigned number, char separator);

}  // namespace installer
