/*
 * Runs a program as a child process with its standard output and error on pipes, and gathers both
 * texts and how it ended. start hands the pid and the two read ends to the caller in a Child;
 * wait_for then drains and closes them and reaps the process, so it runs once per Child. Between
 * the two calls the caller may signal the pid, which stays valid until it is reaped.
 */
#include "tests/tool_anomaly/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tool_anomaly {

Child start(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
            long file_size_limit) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Built before the fork because allocating is not async-signal-safe. storage must be complete
  // before argv takes pointers into its strings, since growing it would move them.
  std::vector<std::string> storage = {program};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (file_size_limit >= 0) {
      const rlimit limit = {static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      signal(SIGXFSZ, SIG_IGN);  // kept across exec
    }
    const int null_fd = open("/dev/null", O_RDONLY);
    // dup2 clears close-on-exec on the copies, so 0, 1 and 2 survive execv while the original pipe
    // ends close.
    if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held a write end, its reads would never see end of file and wait_for would
  // hang.
  close(out[1]);
  close(err[1]);
  return Child{pid, out[0], err[0]};
}

// Reads both pipes as data comes: draining one to its end first could leave the child blocked on
// the other, full one.
Ended wait_for(Child& child) {
  Ended ended;
  pollfd fds[2] = {{child.out_fd, POLLIN, 0}, {child.err_fd, POLLIN, 0}};
  std::string* texts[2] = {&ended.out, &ended.err};
  int open_fds = 2;
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished pipe drops out while the other goes on.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  child.out_fd = child.err_fd = -1;
  int wstatus = 0;
  while (waitpid(child.pid, &wstatus, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  // An exit with 1 gives status 1 and signal 0; a SIGKILL leaves status at -1 and sets signal to
  // 9.
  if (WIFEXITED(wstatus)) ended.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) ended.signal = WTERMSIG(wstatus);
  child.pid = -1;
  return ended;
}

TempDir::TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tilefix-anomaly.XXXXXX";
  // mkdtemp writes the final name over the X's in pattern itself.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // With the error_code overload a failed removal is ignored instead of throwing from a
  // destructor.
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tool_anomaly
