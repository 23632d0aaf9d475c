#include "installer/backup_name.h"

#include <cstdio>

PathParts split_path(const std::string& path) {
  PathParts parts;
  // The host has no drive letters: only "/" ends the directory part.
  size_t name_start = path.find_last_of('/');
  name_start = name_start == std::string::npos ? 0 : name_start + 1;
  size_t dot = path.find('.', name_start);
  if (dot == std::string::npos) dot = path.size();
  parts.directory = path.substr(0, name_start);
  parts.name = path.substr(name_start, dot - name_start);
  parts.extension = path.substr(dot);
  return parts;
}

std::string backup_name(const std::string& path, unsigned number) {
  PathParts parts = split_path(path);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03u", number);
  return parts.directory + parts.name + "." + digits;
}
