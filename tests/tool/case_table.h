// The black-box cases of TILEFIX that hold on every host: for each, the
// files of a game directory, the arguments, and what the run prints, its
// exit status and the files it leaves there.  tilefix_test.cc runs them
// through the POSIX TILEFIX; tool_cases writes them out for TILEFIX.EXE in
// DOSBox and compares what it did there with what the POSIX TILEFIX does
// (tests/dos/tilefix_cases.sh).
//
// Everything fits DOS: a case's name has at most 8 characters (it names
// the case's directory there), its files have 8.3 names, and its arguments
// are words without blanks or the characters that DOS's shell takes for
// itself (<, >, |).
#pragma once

#include <string>
#include <vector>

#include "testing/sample_game.h"

namespace tool_cases {

struct Case {
  std::string name;
  std::string what;  // what the case shows, for failure reports
  test_support::Files inputs;
  std::vector<std::string> args;
  std::string out;  // every line the run prints, each ended by "\n"
  int status = 0;
  test_support::Files files;  // the directory after the run
  // DOS only: conventional memory in KB that DOSBox's LOADFIX takes before
  // the run, so that the slot tables no longer fit.  Such a case has no
  // POSIX counterpart (a POSIX run has all the memory it asks for) and is
  // judged by what it states here.
  int dos_memory_taken_kb = 0;
};

// Every case, built on the first call (the biggest hold several MB).
const std::vector<Case>& all_cases();

inline bool runs_on_posix(const Case& c) { return c.dos_memory_taken_kb == 0; }

}  // namespace tool_cases
