// The installer's whole run on DOS, for INSTALL.EXE's main and for the test
// programs that run it the same way and look at it (INSTMEM, INSTSHOT).
#pragma once

#include "installer/console.h"
#include "platform/host.h"

namespace installer {

// Runs the installer on `console` over `host`, with Ctrl-C and Ctrl-Break
// ignored, its journal kept (dos_journal.h); a run that ends with a run-time
// error writes its report to DOS's standard output, and the lines of its
// rollback after it.  With `undo`, INSTALL /U's run instead.  The exit status for DOS.
int run_on_dos(Console& console, platform::Host& host, bool undo = false);

}  // namespace installer
