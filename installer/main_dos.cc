// INSTALL.EXE, the installer for DOS: the run on the BIOS screen over the
// DOS host.  It takes no arguments.
#include "installer/bios_console.h"
#include "installer/dos_host.h"
#include "installer/dos_run.h"
#include "dos/runtime.h"
#include "platform/temporaries.h"

int main(int, char**) {
  // A run that cannot go on (no memory) ends through dosrt::exit, past the
  // steps that remove a copy's temporary.
  dosrt::at_exit(platform::remove_temporaries);
  installer::BiosConsole console;
  installer::DosHost dos_host;
  platform::Host host = dos_host.host();
  return installer::run_on_dos(console, host);
}
