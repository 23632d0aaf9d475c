// Runs one command line through the command interpreter.
#pragma once

#include <string>

#include "platform/programs.h"

namespace installer {

// Starts "command.com" from the current directory, else from each PATH entry
// in turn, with the command tail "/c " + command, and waits until it ends.
// Writes nothing and reports nothing: a command that could not be started at
// all goes unnoticed, as does the command's exit status.
void run_command(platform::Programs& programs, const std::string& command);

}  // namespace installer
