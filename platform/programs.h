// Starting a program and waiting for it, and the environment it inherits.
#pragma once

#include <string>

#include "platform/status.h"

namespace platform {

class Programs {
 public:
  virtual ~Programs() = default;
  // Loads `program`, runs it with `command_tail` (the DOS command tail: on
  // POSIX its words become the arguments) and the caller's environment (on
  // POSIX with program_directory() first in PATH, so that a command finds the
  // programs of the kit it came with), and waits until it ends.  ok once the
  // program has run, with its exit status in `exit_status` (-1 where the host
  // does not pass it on); otherwise the failure of the load.
  virtual Status run(const std::string& program, const std::string& command_tail, int& exit_status) = 0;
  // The value of the environment variable PATH; empty when it is not set.
  virtual std::string path_variable() = 0;
  // The directory that holds the running program's own file, as found when
  // the program started (a kit unpacked anywhere has its programs side by
  // side there); empty where the host cannot tell.
  virtual std::string program_directory() = 0;
};

}  // namespace platform
