/*
 * Forks a program with its output and error going to two unlinked temporary files, then reaps it
 * and reads those files back. Since files, unlike pipes, don't fill up and block the child, a
 * caller may sleep or kill it before waiting. Each started Child goes to wait_for once, which
 * closes both descriptors.
 */
#include "tests/installer_anomaly/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace anomaly {
namespace {

// Unnamed, so that it shows up in no directory a test looks at.
int capture_file() {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/anomaly-out.XXXXXX";
  int fd = ::mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed for " + name);
  ::unlink(name.c_str());
  return fd;
}

// The child's writes moved the file offset it shares with this descriptor, hence the seek to the
// start before reading.
std::string slurp_and_close(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  ::close(fd);
  return text;
}

}  // namespace

Child start(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
            long file_size_limit) {
  Child child;
  child.out_fd = capture_file();
  child.err_fd = capture_file();
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  // Pointers into `words`, which must not change until the exec; built before the fork because
  // allocating is not async-signal-safe.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  child.pid = ::fork();
  if (child.pid < 0) throw std::runtime_error("fork failed");
  if (child.pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    // The limit covers the capture files too, so output past it is also cut off.
    if (file_size_limit >= 0) {
      const rlimit limit = {static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      ::signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across exec
    }
    int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd < 0 || ::dup2(null_fd, 0) < 0 || ::dup2(child.out_fd, 1) < 0 || ::dup2(child.err_fd, 2) < 0) {
      ::_exit(126);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return child;
}

Ended wait_for(Child& child) {
  int wstatus = 0;
  while (::waitpid(child.pid, &wstatus, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  Ended ended;
  if (WIFEXITED(wstatus)) ended.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) ended.signal = WTERMSIG(wstatus);
  ended.out = slurp_and_close(child.out_fd);
  ended.err = slurp_and_close(child.err_fd);
  // Back to -1, as the system may reuse the reaped pid and closed descriptors.
  child = Child{};
  return ended;
}

}  // namespace anomaly
