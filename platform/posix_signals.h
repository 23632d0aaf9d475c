// The POSIX programs' part in leaving no temporary behind: SIGINT, SIGTERM,
// SIGHUP and SIGQUIT remove the temporaries held at that moment
// (temporaries.h), then end the process by the same signal, so that
// whoever started it sees how it ended.  A signal that was ignored when the
// program started (nohup, a background job) stays ignored.  The installer,
// which puts the terminal back as well, hooks them through its own handler
// (installer/terminal_restore.h).
#pragma once

namespace platform {

void remove_temporaries_on_ending_signals();

}  // namespace platform
