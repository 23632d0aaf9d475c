// What a host's main does around the run when its installer keeps a
// journal (journal_keeper.h): the command line read, and the lines written
// once the run is over and the console is the shell's again.
#pragma once

#include <string>
#include <vector>

#include "installer/journal_keeper.h"
#include "installer/outcome.h"
#include "platform/host.h"

namespace installer {

// The run: an undo of the newest installation when the command line's
// first argument is --undo, an installation otherwise.
Outcome run_with_journal(Console& console, platform::Host& host, JournalKeeper& journal, int argc, char** argv);

// What the main writes after the run, line by line: after a run-time error
// its report, then what the rollback did (the report stays the error's own
// first word); none after any other end, whose lines are on the screen.
std::vector<std::string> lines_after_run(const Outcome& outcome, const JournalKeeper& journal);

}  // namespace installer
