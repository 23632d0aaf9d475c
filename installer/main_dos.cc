// INSTALL.EXE, the installer for DOS.  It takes no arguments.
#include "installer/dos_run.h"

int main(int, char**) { return installer::run_on_dos(); }
