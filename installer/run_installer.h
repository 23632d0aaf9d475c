// The installer's whole run: the title bar and the prompt for the game
// directory, the add-on's files copied into it, the tool run there to rebuild
// TILES012.ART, and two pages of closing notes, each ended by a key pause.
#pragma once

#include "installer/console.h"
#include "installer/outcome.h"
#include "platform/host.h"

namespace installer {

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
Outcome run_installer(Console& console, platform::Host& host);

}  // namespace installer
