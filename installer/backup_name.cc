/*
 * Splits a path at its last separator and the first dot after it, and builds numbered backup names
 * from that split, so both functions agree on where an extension starts.
 */
#include "installer/backup_name.h"

#include "installer/transient_code.h"
#include "platform/text.h"

namespace installer {

KIT_TRANSIENT
PathParts split_path(const std::string& path, char separator) {
  PathParts parts;
  // The host has no drive letters: only the separator ends the directory part.
  size_t name_start = path.find_last_of(separator);
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  // Searching from name_start skips dots in directories: in "v1.2/README" it starts at 5 and finds
  // none.
  size_t dot = path.find('.', name_start);
  // substr throws for a start past the end, so npos becomes the size, which yields an empty
  // extension.
  if (dot == std::string::npos) dot = path.size();
  parts.directory = path.substr(0, name_start);
  parts.name = path.substr(name_start, dot - name_start);
  parts.extension = path.substr(dot);
  return parts;
}

KIT_TRANSIENT
std::string backup_name(const std::string& path, unsigned number, char separator) {
  PathParts parts = split_path(path, separator);
  return parts.directory + parts.name + "." + platform::decimal(number, 3);
}

}  // namespace installer
