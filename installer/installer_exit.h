// The two ways a routine deep inside the installer ends the whole run.  They
// are thrown, so that main restores the console before the process ends.
#pragma once

#include <cstdint>
#include <string>

// A file operation of a copy failed: main prints the run-time error report on
// standard output and exits with the DOS error code.
struct RuntimeErrorExit {
  int code;        // the DOS error code of the failed call
  uint16_t segment;  // the fixed place of the failed check
  uint16_t offset;
};

// "Runtime error 002 at 0001:0A40." for code 2 at 0001:0A40.
std::string runtime_error_report(const RuntimeErrorExit& error);

// The run stops after the routine has written its own screen line; main exits
// with `status`.
struct InstallerStop {
  int status;
};
