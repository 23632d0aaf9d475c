// Copies every entry of the current directory that matches a wildcard pattern
// into a target, saving each file it would replace under the first free
// numbered backup name (NAME.000, NAME.001, ...) and reporting that backup in
// one screen line.  A backup replaces nothing: a name that any entry has (a
// dangling link, a FIFO, a directory, a file of another letter case) is
// passed over, even when another process takes it meanwhile.  It is a second
// name of the file (a hard link) where the file system has them and the
// destination is a regular file, otherwise a complete copy with the file's
// stamp and bits (never wider), renamed to its name once it is whole.
#pragma once

#include <string>

#include "installer/install_record.h"
#include "installer/outcome.h"
#include "installer/text_output.h"
#include "platform/host.h"

namespace installer {

// `target` is used as typed: a directory (the found name is appended), or the
// one file name that every match is copied to in turn.  The run ends with a
// run-time error when a file operation of a copy or a backup fails, or the
// query that tells a match from its own destination, and with a non-zero exit
// status after its own screen line when a file's backup numbers are used up.
// A destination that cannot be opened for reading counts as missing, as on
// DOS, but is never replaced: the copy then stops with code 80 (file exists)
// instead.  `record`, if given, is told of each change before it is made
// (and of each copy once it is complete); when it refuses one, the change is
// not made and the run ends as the record says.
Outcome copy_with_backups(platform::Host& host, TextOutput& out, const std::string& pattern,
                          const std::string& target, InstallRecord* record = nullptr);

// Saves the file at `destination` under a free backup name, as a copy saves
// a file it replaces, and says so in the same line; stops the run, after
// saying so, when no name is left.  The file stays where it is.  A failed
// call ends the run with a run-time error, as in copy_with_backups.
Outcome back_up(platform::FileSystem& files, const platform::HostRules& rules, TextOutput& out,
                const std::string& destination, InstallRecord* record = nullptr);

}  // namespace installer
