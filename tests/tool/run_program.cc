/*
 * Runs a child process with its output captured in unlinked temporary files, and gives tests a
 * scratch directory to run it in. The parent opens both capture files and builds the argument
 * array before the fork, the child redirects its descriptors and execs, and the parent reads the
 * files back only after the wait. Files, unlike pipes, cannot fill up and stall a child that
 * prints a lot.
 */
#include "tests/tool/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace blackbox {
namespace {

std::string slurp_and_close(int fd) {
  std::string text;
  // The child wrote through a duplicate of this descriptor, which shares its offset, so reading
  // would otherwise start at the end.
  lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  close(fd);
  return text;
}

// An unnamed file for a child's output: it must not show up in the
// directories the tests list.
int capture_file() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/blackbox-out.XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed for " + pattern);
  unlink(pattern.c_str());
  return fd;
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, long file_size_limit) {
  const int out_fd = capture_file();
  const int err_fd = capture_file();
  std::vector<std::string> storage = {program};
  storage.insert(storage.end(), args.begin(), args.end());
  // These pointers reach into the strings of `storage`, which must not change until the exec.
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    // The limit covers the capture files too, since they are regular files the child writes.
    if (file_size_limit >= 0) {
      const rlimit limit = {static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      signal(SIGXFSZ, SIG_IGN);  // kept across exec
    }
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd < 0 || dup2(null_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  RunResult result;
  // A child killed by a signal keeps status -1; one that exits keeps signal 0.
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
  result.out = slurp_and_close(out_fd);
  result.err = slurp_and_close(err_fd);
  return result;
}

TempDir::TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tilefix-bb.XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have left the directory read-only, which would block removing its entries. Errors
  // go to `ec`, so they don't throw from the destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace blackbox
