// The installer's whole run: the title bar and the prompt for the game
// directory, the add-on's files copied into it, the tool run there to rebuild
// TILES012.ART, and two pages of closing notes, each ended by a key pause.
#pragma once

#include <string>
#include <vector>

#include "installer/console.h"
#include "installer/install_record.h"
#include "installer/journal_undo.h"
#include "installer/outcome.h"
#include "platform/host.h"

namespace installer {

class JournalKeeper;

// How the run ended: status 0 after an empty answer and after the notes; exit
// status 1 after a light red line, with nothing copied, when the answer names
// no directory that is there, or one without the game's group file, when
// another installer is at work in it or a file of the kit that the copies
// would take is a link or a special file, and, with the copies and their
// backups left, when the game directory cannot be entered or the tool did not
// rebuild TILES012.ART there (a file that does not fit the group file's copy
// counts as not rebuilt).  Every TILES012.ART that the game directory holds
// is saved under a backup name before the tool runs.  A failed copy ends
// the run there (a run-time error, or a stop after its screen line), with the
// screen as it was up to then.
//
// With a `record` (a host that keeps a journal), the run first offers to
// undo an installation that a killed run left unfinished, then records each
// change before it makes it; whatever ends it before the notes (a failed
// copy, the tool, a directory that cannot be entered, a record that cannot
// be written, a signal that the record reports) takes every change back,
// after the line that says why, and says so in one line more: on the screen,
// or, after a run-time error, in rollback_lines for the caller to write
// after the report.  A record with a heading (an undo's) takes the place of
// the installation once the game directory is checked and held.  Without a
// record (a host that keeps no journal, DOS) the run has none of that code.
Outcome run_installer(Console& console, platform::Host& host);
Outcome run_installer(Console& console, platform::Host& host, InstallRecord& record);

// The lines that tell how a rollback ended: a line for each file kept, then
// whether the game directory is as it was or how to finish the undo.
std::vector<std::string> rollback_lines(const UndoResult& result, const JournalKeeper& journal);

// The screens of `installer --undo` once the game directory is checked and
// held (the run's title bar and prompt come first, under the record's
// heading): the newest installation there undone, with a line for each file
// kept and one that tells what was restored and removed; status 1 after a
// light red line when there is no journal, it is refused, or the undo
// stopped.  The outcome always ends the run.
Outcome undo_newest(Console& console, JournalKeeper& journal, const std::string& game_directory);

// The screens of a journal kept (JournalKeeper): the offer to undo the
// newest installation of the game directory when a killed run left it
// unfinished (Y undoes it, anything else leaves it for --undo; an undo that
// stops ends the run after its line), the line of a journal that cannot be
// written (status 1), and the lines of a rollback.
Outcome offer_to_undo(Console& console, JournalKeeper& journal, const std::string& game_directory);
Outcome journal_not_written(Console& console, const std::string& game_directory);
void write_rollback(Console& console, const UndoResult& result, const JournalKeeper& journal);

}  // namespace installer
