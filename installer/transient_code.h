// Code that the installer runs only before it starts the command: the
// dialogue up to the answer, the checks of the answer and the kit, the
// copies and backups.  A function marked KIT_TRANSIENT goes into a section
// of its own kind, which a host's link may place apart: the DOS image runs
// it at the top of its block and gives it back to DOS before the command
// (dos/com.ld), so that the interpreter and the tool have that memory too;
// elsewhere it is ordinary code.  Nothing that runs during or after the
// command may call a function marked so (on DOS it is overwritten by then),
// so mark only what the steps before the command alone call; what they
// share with later steps stays unmarked.
#pragma once

#define KIT_TRANSIENT __attribute__((section(".text.0transient")))
