// The POSIX host's part in leaving no temporary behind: SIGINT, SIGTERM,
// SIGHUP and SIGQUIT remove the temporary that the run holds at that
// moment, then end the process by the same signal, so that whoever started
// it sees how it ended.  A signal that was ignored when the program started stays ignored.
#pragma once

#include <string>

#include "tool/temporary_listener.h"

namespace tilefix_posix {

// Installs the handlers; the listener tells them the name to remove.
void remove_temporary_on_signals();

class SignalCleanup : public tilefix::TemporaryListener {
 public:
  void may_exist(const std::string& name) override;
  void gone() override;
};

}  // namespace tilefix_posix
