// Copies every entry of the current directory that matches a wildcard pattern
// into a target, saving each file it would replace under the first free
// numbered backup name (NAME.000, NAME.001, ...) and reporting that backup in
// one screen line.
#pragma once

#include <string>

#include "installer/outcome.h"
#include "installer/text_output.h"
#include "platform/host.h"

namespace installer {

// `target` is used as typed: a directory (the found name is appended), or the
// one file name that every match is copied to in turn.  The run ends with a
// run-time error when a file operation of a copy fails, or the query that
// tells a match from its own destination, and with a non-zero exit status
// after its own screen line when a file's backup numbers are used up.  A
// destination that cannot be opened for reading counts as missing, as on
// DOS, but is never emptied: the copy then stops with code 80 (file exists)
// instead.
Outcome copy_with_backups(platform::Host& host, TextOutput& out, const std::string& pattern,
                          const std::string& target);

}  // namespace installer
