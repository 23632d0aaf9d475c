// Putting the terminal back however the process ends or stops: the colours
// the console set and the raw input mode it may be in.  The console tells
// this module what it has changed as it goes, so that a signal handler, which
// may run at any moment, knows what to undo.  There is one terminal per
// process.
#pragma once

#include <termios.h>

#include <string_view>

// Makes the process put the terminal back (colours, input mode) at exit and on
// SIGINT, SIGTERM, SIGHUP and SIGQUIT, which then end it as they would have; a
// stop (Ctrl-Z) gives the shell the normal mode and takes raw input back on
// return, and a return from any stop is noted for take_continued.  For the
// one console of the process.
void install_terminal_restore();

namespace terminal_restore {

// The terminal to put back: where its input and output are, and its normal
// and raw input modes.
void watch(int in_fd, int out_fd, const termios& normal, const termios& raw);

// Raw input is about to be on, or has just been turned off.
void raw_input(bool on);

// The colour sequence about to be sent, which a return from a stop sends
// again; empty when the terminal's own colours are about to come back.
void colours(std::string_view sequence);

// Whether the process was continued after a stop (SIGCONT) since the last
// call: the shell may have written over the screen meanwhile.
bool take_continued();

// `action` (async-signal-safe) runs too when one of those signals ends the
// process, before the terminal is put back: for what the process must not
// leave behind, such as a temporary file half written.
void at_ending_signal(void (*action)());

// While held, those signals end nothing: each is noted for pending_signal,
// and the run, which checks it between its changes, ends itself and takes
// its changes back (which no handler may do: the undo is not
// async-signal-safe).  The terminal is put back as the run ends.
void hold_ending_signals(bool on);
// The ending signal that came while they were held; 0 when none did.
int pending_signal();
// Ends the process with the pending signal's own status, the terminal put
// back; returns when there is none.
void end_with_pending_signal();

}  // namespace terminal_restore
