// INSTALL.EXE, the installer for DOS: the run on the BIOS screen over the
// DOS host, with its journal.  INSTALL /U undoes the newest installation of
// the game directory that the player names, through the undo program of the
// kit (dos_journal.h).
#include "installer/bios_console.h"
#include "installer/dos_host.h"
#include "installer/dos_run.h"

int main(int argc, char** argv) {
  installer::BiosConsole console;
  installer::DosHost dos_host;
  platform::Host host = dos_host.host();
  const bool undo = argc == 2 && argv[1][0] == '/' && (argv[1][1] | 0x20) == 'u' && argv[1][2] == '\0';
  return installer::run_on_dos(console, host, undo);
}
