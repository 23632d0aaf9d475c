/*
 * Recognises a temporary's name by what follows its last ".tmp": digits, a dash, and digits to the
 * end.
 */
#include "platform/temporary_name.h"

namespace platform {

bool is_temporary_name(const std::string& entry) {
  const size_t tmp = entry.rfind(".tmp");
  // With tmp below 2, nothing would stand between the dot and ".tmp".
  if (entry.size() < 2 || entry[0] != '.' || tmp == std::string::npos || tmp < 2) return false;
  const size_t dash = entry.find('-', tmp);
  auto digits = [&](size_t from, size_t to) {
    if (from >= to) return false;
    for (size_t i = from; i < to; ++i) {
      if (entry[i] < '0' || entry[i] > '9') return false;
    }
    return true;
  };
  return dash != std::string::npos && digits(tmp + 4, dash) && digits(dash + 1, entry.size());
}

}  // namespace platform
