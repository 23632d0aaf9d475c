// Runs one command line through the command interpreter.
#pragma once

#include <string>

#include "platform/host_rules.h"
#include "platform/programs.h"

namespace installer {

// What became of a command.
struct CommandRun {
  bool started = false;  // an interpreter was found and ran
  int exit_status = -1;  // its exit status; -1 where the host does not pass it on
};

// Starts "command.com" from the current directory, else from each PATH entry
// in turn, else from the running program's own directory (where a kit keeps
// its interpreter beside the installer), with the command tail "/c " +
// command, and waits until it ends; PATH and the names are read by the
// host's `rules`.  Writes nothing: the caller tells.
CommandRun run_command(platform::Programs& programs, const platform::HostRules& rules, const std::string& command);

}  // namespace installer
