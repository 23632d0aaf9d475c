/*
 * Formats a run-time error as one line without a line end, its code modulo 1000.
 */
#include "installer/installer_exit.h"

#include <cstdio>

std::string runtime_error_report(const RuntimeErrorExit& error) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", error.code % 1000,
                static_cast<unsigned>(error.segment), static_cast<unsigned>(error.offset));
  return line;
}
