// INSTALL.EXE, the installer for DOS: the run on the BIOS screen over the
// DOS host.  It takes no arguments.
#include "installer/bios_console.h"
#include "installer/dos_host.h"
#include "installer/dos_run.h"

int main(int, char**) {
  installer::BiosConsole console;
  installer::DosHost dos_host;
  platform::Host host = dos_host.host();
  return installer::run_on_dos(console, host);
}
