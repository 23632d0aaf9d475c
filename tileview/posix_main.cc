#include "tileview/posix_main.h"

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "tileview/run.h"

namespace tileview {

namespace {

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_ending_signal(int signal_number) {
  platform::remove_temporaries_on_signal();
  // The default action, taken as the handler returns (the signal is blocked
  // until then), ends the process by this signal.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void remove_temporary_on_ending_signals() {
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  sigemptyset(&action.sa_mask);
  // One handler at a time: a second signal waits until the first has removed
  // the file, and then finds the default action in place.
  for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  for (int s : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

void print(std::FILE* stream, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
  }
}

}  // namespace

int posix_main(int argc, char** argv, platform::FileSystem& files) {
  remove_temporary_on_ending_signals();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> out, err;
  int status = run(args, files, out, err);
  print(stdout, out);
  print(stderr, err);
  if (std::fflush(stdout) != 0) {
    std::fputs("tileview: standard output: cannot write it\n", stderr);
    if (status == kDone) status = kFailed;
  }
  return status;
}

}  // namespace tileview
