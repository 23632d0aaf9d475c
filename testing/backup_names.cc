/*
 * Accepts a name when its first dot is followed by exactly three ASCII digits and nothing more.
 */
#include "testing/backup_names.h"

namespace test_support {

bool is_backup_name(const std::string& name) {
  size_t dot = name.find('.');
  if (dot == std::string::npos || name.size() - dot != 4) return false;
  for (size_t i = dot + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

}  // namespace test_support
