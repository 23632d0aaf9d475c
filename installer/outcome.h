// How a step of the installer's run ended.  Most steps go on; a failed file
// operation of a copy ends the whole run with the run-time error report, and
// a step that has written its own screen line can end it with an exit status.
// The ends travel back up the calls as values, so that main restores the
// console before it prints the report and the process ends.
#pragma once

#include <cstdint>
#include <string>

namespace installer {

// The fixed place of a check in the program, as the run-time error report
// gives it: each check that can end the run has its own, so that a report
// tells which call failed.
struct Place {
  uint16_t segment = 0;
  uint16_t offset = 0;
};

struct Outcome {
  enum class Kind : uint8_t {
    kGoOn,          // the step did what it was for (at the end of the run: status 0)
    kExit,          // the run ends with `status`, its screen line written
    kRuntimeError,  // the run ends with the report; `status` is the DOS error code
  };
  Kind kind = Kind::kGoOn;
  int status = 0;
  Place place{};  // of the failed check, for kRuntimeError

  static Outcome go_on() { return Outcome{}; }
  static Outcome exit(int status) { return Outcome{Kind::kExit, status, Place{}}; }
  static Outcome runtime_error(int code, Place place) { return Outcome{Kind::kRuntimeError, code, place}; }

  bool ends_run() const { return kind != Kind::kGoOn; }
};

// "Runtime error 002 at 0001:0A40." for code 2 at 0001:0A40: three digits of
// the code, four hexadecimal digits of each half of the place.
std::string runtime_error_report(const Outcome& outcome);

}  // namespace installer
