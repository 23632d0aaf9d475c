// The installer's whole run: the title bar and the prompt for the game
// directory, the add-on's files copied into it, the tool run there to rebuild
// TILES012.ART, and two pages of closing notes, each ended by a key pause.
#pragma once

#include "installer/console.h"
#include "installer/dos.h"

// Returns the exit status: 0 after an empty answer and after the notes, 1
// when the game directory cannot be entered once the files are copied.  A
// failed copy ends the run from inside copy_with_backups (RuntimeErrorExit,
// InstallerStop), with the screen as it was up to then.
int run_installer(Console& console, dos::Services& dos);
