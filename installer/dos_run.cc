#include "installer/dos_run.h"

#include <string>

#include "dos/runtime.h"
#include "installer/dos_journal.h"
#include "installer/outcome.h"
#include "installer/run_installer.h"

namespace installer {

int run_on_dos(Console& console, platform::Host& host, bool undo) {
  // Ctrl-C would end the run wherever DOS happened to look for it, in the
  // middle of a copy too; Enter alone at the prompt is the way out.
  dosrt::ignore_break();
  DosJournal journal(host);
  if (undo) journal.undo_only();
  const Outcome outcome = run_installer(console, host, journal);
  // Where the screen left off, in whatever colours its cells have, as a
  // DOS program's last words are written; then what the rollback did.
  if (outcome.kind == Outcome::Kind::kRuntimeError) {
    dosrt::write_stdout(runtime_error_report(outcome) + "\r\n");
    journal.after_report();
  }
  return outcome.status;
}

}  // namespace installer
