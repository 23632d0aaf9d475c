#include "tool/signal_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace tilefix_posix {

namespace {

// What the handler may touch: a fixed buffer and a flag, no allocation.
char temporary[PATH_MAX];
volatile sig_atomic_t holding = 0;

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_signal(int signal_number) {
  if (holding) ::unlink(temporary);
  // The default action, taken as the handler returns (the signal is blocked
  // until then), ends the process by this signal.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

void remove_temporary_on_signals() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // One handler at a time: a second signal waits until the first has removed
  // the file, and then finds the default action in place.
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  for (int s : kSignals) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

// The flag is down while the buffer changes, and the fences keep the
// compiler from moving the copy across either store, so the handler never
// sees half a name.
void SignalCleanup::may_exist(const std::string& name) {
  holding = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // The name is relative to the current directory, which the tool never
  // leaves, so it fits however deep that directory is.  One too long for the
  // buffer could not have been made: the run still removes it on every end
  // it sees itself.
  if (name.size() >= sizeof temporary) return;
  std::memcpy(temporary, name.c_str(), name.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  holding = 1;
}

void SignalCleanup::gone() { holding = 0; }

}  // namespace tilefix_posix
