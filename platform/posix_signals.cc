#include "platform/posix_signals.h"

#include <signal.h>

#include "platform/temporaries.h"

namespace platform {

namespace {

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_ending_signal(int signal_number) {
  remove_temporaries();
  // The default action, taken as the handler returns (the signal is blocked
  // until then), ends the process by this signal.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

void remove_temporaries_on_ending_signals() {
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  sigemptyset(&action.sa_mask);
  // One handler at a time: a second signal waits until the first has removed
  // the files, and then finds the default action in place.
  for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  for (int s : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

}  // namespace platform
