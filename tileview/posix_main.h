// tileview as a POSIX program: the run over the current directory's files,
// its lines on standard output and standard error, and the ending signals
// that must not leave the sheet's temporary behind.
#pragma once

#include "platform/file_system.h"

namespace tileview {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the temporary that `files`
// holds at that moment (a PosixFileSystem's, or one that passes its calls
// on to one), then end the process by the same signal, so that whoever
// started it sees how it ended.  A signal ignored when the program started
// (nohup, a background job) stays ignored.
int posix_main(int argc, char** argv, platform::FileSystem& files);

}  // namespace tileview
