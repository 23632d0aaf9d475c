// The installer's whole run on DOS, for INSTALL.EXE's main and for the test
// program that measures its memory.
#pragma once

namespace installer {

// Runs the installer on the BIOS screen over the DOS host; a run that ends
// with a run-time error writes its report to DOS's standard output.  The
// exit status for DOS.
int run_on_dos();

}  // namespace installer
