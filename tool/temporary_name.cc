/*
 * Builds temporary names from the process number and the attempt.
 */
#include "tool/temporary_name.h"

#include "platform/text.h"

namespace tilefix {

std::string long_temporary_name(const std::string& target, int64_t process_id, int serial) {
  return "." + target + ".tmp" + platform::decimal(process_id) + "-" + platform::decimal(serial);
}

std::string short_temporary_name(const std::string&, int64_t process_id, int serial) {
  int64_t process = process_id % 1000;
  if (process < 0) process = -process;
  // Process 12345, attempt 7 gives 345 * 100 + 7, so TIL34507.TMP; attempt 100 repeats the name of
  // attempt 0.
  return "TIL" + platform::decimal(process * 100 + serial % 100, 5) + ".TMP";
}

}  // namespace tilefix
