/*
 * Marks the keeper for an undo before run_installer starts, since begin() reads that mark, and
 * afterwards takes the rollback's result from the same keeper.
 */
#include "installer/journal_run.h"

#include <cstring>

#include "installer/run_installer.h"

namespace installer {

Outcome run_with_journal(Console& console, platform::Host& host, JournalKeeper& journal, int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--undo") == 0) journal.undo_only();
  return run_installer(console, host, journal);
}

std::vector<std::string> lines_after_run(const Outcome& outcome, const JournalKeeper& journal) {
  std::vector<std::string> lines;
  // JournalKeeper::roll_back() writes its own lines except after a run-time error, so only that
  // case adds them here.
  if (outcome.kind != Outcome::Kind::kRuntimeError) return lines;
  lines.push_back(runtime_error_report(outcome));
  // The run rolled back before it returned.
  if (journal.rolled_back()) {
    for (const std::string& line : rollback_lines(journal.rollback(), journal)) lines.push_back(line);
  }
  return lines;
}

}  // namespace installer
