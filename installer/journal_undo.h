// Undoing an installation from its journal, newest step first: a file that
// it added is removed, a file that it replaced is put back from its backup
// by a rename (content, stamp and bits as they were; on DOS the backup is a
// copy, with the stamp that the copy kept), a temporary that a killed run
// left is removed (but one that holds what another program saved at the
// name during the copy, which the copy's exchange left there, is kept and
// named), and the journal goes last.  A file that the player
// changed since (its size or stamp no longer the journal's) is kept as it
// is, with its backup, and named.  Each step looks at what the directory
// holds before it changes anything, so an undo that stopped halfway (a
// failed call, a power cut) is finished by the next one; one that fails
// leaves the journal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "installer/journal_format.h"
#include "platform/file_system.h"

namespace installer {

struct UndoResult {
  // Names in the game directory, each once, in the order the undo came to
  // them (newest step first).
  std::vector<std::string> restored;  // put back as they were before the installation
  std::vector<std::string> removed;   // added by the installation, gone again
  std::vector<std::string> kept;      // changed since, or gone with their backups: left as found
  // The call that stopped the undo, with the journal left in place and
  // `steps_left` steps of it still to undo; ok when the undo is complete
  // and the journal removed.
  platform::Status failure;
  size_t steps_left = 0;
  // A journal that is refused (damaged, or none at all): nothing was done.
  JournalProblem problem = JournalProblem::kNone;
  size_t problem_line = 0;

  bool complete() const { return failure.ok() && problem == JournalProblem::kNone; }
};

// Undoes the installation of the journal at `journal_path` in the game
// directory `directory` ("" for the current one), finished or not;
// `separator` is the host's directory separator.
UndoResult undo_installation(platform::FileSystem& files, const std::string& directory, char separator,
                             const std::string& journal_path);

}  // namespace installer
