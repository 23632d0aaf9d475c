#include "platform/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace platform {

int spawn_and_wait(const std::string& path, char* const argv[], int& wait_status) {
  wait_status = 0;
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGCHLD);
  if (::sigaction(SIGINT, &ignore, &old_int) != 0) return errno;
  if (::sigaction(SIGQUIT, &ignore, &old_quit) != 0) {
    int err = errno;
    ::sigaction(SIGINT, &old_int, nullptr);
    return err;
  }
  ::sigprocmask(SIG_BLOCK, &block, &old_mask);

  sigset_t defaults;
  sigemptyset(&defaults);
  if (old_int.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
  if (old_quit.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_t attr;
  int err = posix_spawnattr_init(&attr);
  if (err == 0) {
    // The child must not start with Ctrl-C ignored, or blocked signals.
    if (err == 0) err = posix_spawnattr_setsigdefault(&attr, &defaults);
    if (err == 0) err = posix_spawnattr_setsigmask(&attr, &old_mask);
    if (err == 0) err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (err == 0) {
      std::fflush(nullptr);
      pid_t pid = 0;
      err = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
      if (err == 0) {
        while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
        }
      }
    }
    posix_spawnattr_destroy(&attr);
  }

  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  return err;
}

}  // namespace platform
