#include "installer/terminal_restore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "installer/terminal_writer.h"

namespace {

// What the signal handlers and the exit handler need to put the terminal back;
// only async-signal-safe calls touch it there.
struct RestoreState {
  int in_fd = 0;
  int out_fd = 1;
  termios saved{};
  termios raw{};
  volatile sig_atomic_t raw_active = 0;
  volatile sig_atomic_t coloured = 0;
  char colours[32] = {};
  volatile sig_atomic_t colours_length = 0;
  void (*volatile ending_action)() = nullptr;
};
RestoreState g_restore;

volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_holding = 0;
volatile sig_atomic_t g_pending = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void put_terminal_back() {
  if (g_restore.coloured) write_all(g_restore.out_fd, "\x1b[0m");
  if (g_restore.raw_active) ::tcsetattr(g_restore.in_fd, TCSADRAIN, &g_restore.saved);
}

void restore_at_exit() {
  put_terminal_back();
  g_restore.raw_active = 0;
  g_restore.coloured = 0;
}

void install_ending_handlers();

void on_ending_signal(int sig) {
  int saved_errno = errno;
  if (g_holding) {
    if (g_pending == 0) g_pending = sig;
    // Reset to the default on entry (SA_RESETHAND): armed again, so that a
    // second signal is noted too instead of ending the rollback.
    install_ending_handlers();
    errno = saved_errno;
    return;
  }
  if (void (*action)() = g_restore.ending_action) action();
  put_terminal_back();
  // The handler was reset to the default and the signal is not blocked here,
  // so this ends the process with the signal's own status.
  ::raise(sig);
  errno = saved_errno;
}

void on_stop_signal(int) {
  int saved_errno = errno;
  put_terminal_back();
  ::kill(::getpid(), SIGSTOP);
  // Continued: back to where the console was.
  if (g_restore.raw_active) ::tcsetattr(g_restore.in_fd, TCSADRAIN, &g_restore.raw);
  if (g_restore.coloured) {
    write_all(g_restore.out_fd, std::string_view(g_restore.colours,
                                                 static_cast<size_t>(g_restore.colours_length)));
  }
  errno = saved_errno;
}

// Also after a stop that the process could not catch (SIGSTOP).
void on_continue_signal(int) { g_continued = 1; }

void install_ending_handlers() {
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int sig : kEndingSignals) ::sigaction(sig, &action, nullptr);
}

}  // namespace

void install_terminal_restore() {
  std::atexit(restore_at_exit);
  install_ending_handlers();
  struct sigaction stop {};
  stop.sa_handler = on_stop_signal;
  stop.sa_flags = SA_RESTART;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, nullptr);
  struct sigaction resume {};
  resume.sa_handler = on_continue_signal;
  resume.sa_flags = SA_RESTART;
  sigemptyset(&resume.sa_mask);
  ::sigaction(SIGCONT, &resume, nullptr);
}

namespace terminal_restore {

void watch(int in_fd, int out_fd, const termios& normal, const termios& raw) {
  g_restore.in_fd = in_fd;
  g_restore.out_fd = out_fd;
  g_restore.saved = normal;
  g_restore.raw = raw;
}

void raw_input(bool on) { g_restore.raw_active = on ? 1 : 0; }

void colours(std::string_view sequence) {
  if (sequence.empty()) {
    g_restore.coloured = 0;
    return;
  }
  size_t length = std::min(sequence.size(), sizeof g_restore.colours);
  std::memcpy(g_restore.colours, sequence.data(), length);
  g_restore.colours_length = static_cast<sig_atomic_t>(length);
  g_restore.coloured = 1;
}

bool take_continued() {
  if (!g_continued) return false;
  g_continued = 0;
  return true;
}

void at_ending_signal(void (*action)()) { g_restore.ending_action = action; }

void hold_ending_signals(bool on) { g_holding = on ? 1 : 0; }

int pending_signal() { return g_pending; }

void end_with_pending_signal() {
  const int sig = g_pending;
  if (sig == 0) return;
  g_holding = 0;
  put_terminal_back();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
  ::raise(sig);
}

}  // namespace terminal_restore
