// Programs started on Windows: CreateProcessW in the current directory, with
// the caller's console, standard handles and environment, waited for, and
// its exit status read back whole.
#pragma once

#include <string>

#include "platform/programs.h"

namespace platform {

class Win32Programs : public Programs {
 public:
  // The program's own directory is read here (GetModuleFileNameW).
  Win32Programs();
  // `program` is a path, as CreateProcessW takes it (no search): the
  // command interpreter (command_interpreter()) searches for what it runs.
  // The command line is the quoted path, a blank and `command_tail`.
  Status run(const std::string& program, const std::string& command_tail, int& exit_status) override;
  std::string path_variable() override;
  std::string program_directory() override { return program_directory_; }

 private:
  std::string program_directory_;
};

// The command interpreter, %COMSPEC%, or cmd.exe in the system directory
// where that is not set.  `cmd /c TILEFIX 12 /APPLY` looks for TILEFIX in
// the current directory and then along PATH, as DOS's COMMAND.COM does; a
// command it cannot find ends it with status 9009.
std::string command_interpreter();

// The value of environment variable `name`; empty when it is not set.
std::string environment_variable(const char* name);

}  // namespace platform
