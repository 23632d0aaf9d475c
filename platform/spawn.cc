/*
 * Runs a child with posix_spawn and reaps it with waitpid. The caller's signal state is saved and
 * changed first, the helper builds the child's signal attributes from the saved state and waits,
 * and the state is put back whether or not the start succeeded.
 */
#include "platform/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace platform {

namespace {

// Starts the child with SIGINT and SIGQUIT at their defaults (unless they
// were ignored before) and with the signal mask of before, then waits.
int start_and_wait(const std::string& path, char* const argv[], char* const envp[], const struct sigaction& old_int,
                   const struct sigaction& old_quit, const sigset_t& old_mask, int& wait_status) {
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so the child would otherwise inherit the SIG_IGN
  // that spawn_and_wait has just set.
  if (old_int.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
  if (old_quit.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_t attr;
  int err = posix_spawnattr_init(&attr);
  if (err != 0) return err;
  err = posix_spawnattr_setsigdefault(&attr, &defaults);
  if (err == 0) err = posix_spawnattr_setsigmask(&attr, &old_mask);
  if (err == 0) err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (err == 0) {
    std::fflush(nullptr);
    pid_t pid = 0;
    // The error comes back as the return value, not in errno, and the path is used as given,
    // without a search of PATH.
    err = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, envp);
    if (err == 0) {
      // A handler that interrupts the wait does not end the child, so the wait is taken up again.
      while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  posix_spawnattr_destroy(&attr);
  return err;
}

}  // namespace

int spawn_and_wait(const std::string& path, char* const argv[], int& wait_status) {
  return spawn_and_wait(path, argv, environ, wait_status);
}

int spawn_and_wait(const std::string& path, char* const argv[], char* const envp[], int& wait_status) {
  wait_status = 0;
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGINT, &ignore, &old_int) != 0) return errno;
  if (::sigaction(SIGQUIT, &ignore, &old_quit) != 0) {
    // Kept before the restoring call, which may overwrite errno.
    int err = errno;
    ::sigaction(SIGINT, &old_int, nullptr);
    return err;
  }
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &block, &old_mask);
  int err = start_and_wait(path, argv, envp, old_int, old_quit, old_mask, wait_status);
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  return err;
}

// Exit code 3 gives 3; an end by SIGINT, signal 2, gives 130.
int exit_status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

}  // namespace platform
