/*
 * Builds a temporary's name from process number and attempt, in a form chosen at compile time.
 */
#include "tool/temporary_name.h"

#include "platform/host_conventions.h"
#include "platform/text.h"

namespace tilefix {

std::string temporary_name(const std::string& target, int64_t process_id, int serial) {
  if constexpr (platform::kShortNames) {
    int64_t process = process_id % 1000;
    if (process < 0) process = -process;
    // Process 12345, attempt 7: 345 * 100 + 7 gives TIL34507.TMP.
    return "TIL" + platform::decimal(process * 100 + serial % 100, 5) + ".TMP";
  }
  return "." + target + ".tmp" + platform::decimal(process_id) + "-" + platform::decimal(serial);
}

}  // namespace tilefix
