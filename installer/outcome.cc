/*
 * Turns a failed outcome into its one-line run-time error report.
 */
#include "installer/outcome.h"

#include "platform/text.h"

namespace installer {

std::string runtime_error_report(const Outcome& outcome) {
  // The modulo keeps the code to three digits: 1002 would print as 002.
  return "Runtime error " + platform::decimal(outcome.status % 1000, 3) + " at " +
         platform::hexadecimal(outcome.place.segment, 4) + ":" + platform::hexadecimal(outcome.place.offset, 4) + ".";
}

}  // namespace installer
