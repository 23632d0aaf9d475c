/*
 * Starts a program in a child process with chosen arguments, environment, directory and pipes, and
 * later collects its output and how it ended. start() forks and then reads a report pipe until the
 * exec closes it or a failed step has been told; it hands its pipe ends over in a Child.
 * wait_for() feeds and reads them in one poll loop, reaps the process and resets the Child.
 * Dropping a Child closes and reaps nothing, so a start() needs its wait_for(); run() does both.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace test_support {
namespace {

// The pointers reach into the strings of `words`, so that vector must stay alive and unchanged
// until the exec, which finds the end of the list by its null.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> list;
  for (std::string& w : words) list.push_back(w.data());
  list.push_back(nullptr);
  return list;
}

std::vector<std::string> environment(const Launch& how) {
  std::vector<std::string> env;
  if (!how.only_env) {
    for (char** e = environ; *e; ++e) env.push_back(*e);
  }
  for (const std::string& entry : how.env) {
    // The '=' is part of the match, so PATH=/x replaces PATH=/bin but leaves PATHS=/y alone. When
    // `how.env` names a variable twice, the later entry wins.
    const std::string name = entry.substr(0, entry.find('=')) + "=";
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    env.push_back(entry);
  }
  return env;
}

void make_pipe(int ends[2]) {
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

Child start(const std::string& program, const std::vector<std::string>& args, const Launch& how) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = pointers(words);
  std::vector<std::string> env = environment(how);
  std::vector<char*> envp = pointers(env);
  const bool search = program.find('/') == std::string::npos;

  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if (how.input) {
    make_pipe(in);
  } else {
    in[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in[0] < 0) throw std::runtime_error("cannot open /dev/null");
  }
  make_pipe(out);
  if (!how.merge_err) make_pipe(err);
  // Closed by a successful exec; otherwise it carries the errno of the step
  // that failed, so that a program that could not be started is not taken
  // for one that failed.
  int report[2];
  make_pipe(report);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    const auto fail = [&](const char* step) {
      const int code = errno;
      (void)!::write(report[1], &code, sizeof code);
      (void)!::write(report[1], step, std::strlen(step));
      ::_exit(127);
    };
    // Comes before the exec, so a relative program path with a slash is looked up from the new
    // directory.
    if (!how.cwd.empty() && ::chdir(how.cwd.c_str()) != 0) fail("chdir");
    if (how.file_size_limit >= 0) {
      const rlimit limit = {static_cast<rlim_t>(how.file_size_limit), static_cast<rlim_t>(how.file_size_limit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) fail("setrlimit");
      ::signal(SIGXFSZ, SIG_IGN);  // an ignored signal stays ignored across exec
    }
    ::signal(SIGPIPE, SIG_DFL);  // the parent ignores it while it feeds input
    // The copies on 0, 1 and 2 lack close-on-exec and stay open in the program; the pipe ends they
    // came from close at the exec.
    if (::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(how.merge_err ? out[1] : err[1], 2) < 0) {
      fail("dup2");
    }
    // execvp looks along the PATH of `environ`, the child's own.
    environ = envp.data();
    if (search) {
      ::execvp(argv[0], argv.data());
    } else {
      ::execv(argv[0], argv.data());
    }
    fail("exec");
  }
  close_fd(in[0]);
  close_fd(out[1]);
  close_fd(err[1]);
  // Our copy must go, or the read below would never see the end of the pipe.
  close_fd(report[1]);
  std::string failure;
  char buffer[64];
  ssize_t got;
  while ((got = ::read(report[0], buffer, sizeof buffer)) != 0) {
    if (got > 0) {
      failure.append(buffer, static_cast<size_t>(got));
    } else if (errno != EINTR) {
      break;
    }
  }
  close_fd(report[0]);
  // A failed step sends its errno and then its name: for a missing program ENOENT and "exec", 4 +
  // 4 = 8 bytes with a four-byte int. After a successful exec nothing arrives.
  if (failure.size() > sizeof(int)) {
    int code = 0;
    std::memcpy(&code, failure.data(), sizeof code);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    close_fd(in[1]);
    close_fd(out[0]);
    close_fd(err[0]);
    throw std::runtime_error("cannot start " + program + ": " + failure.substr(sizeof code) + ": " +
                             std::strerror(code));
  }
  Child child;
  child.pid = pid;
  child.in_fd = in[1];
  child.out_fd = out[0];
  child.err_fd = err[0];
  if (child.in_fd >= 0) {
    // Fed between reads, so that a child that writes much before it reads
    // cannot block both sides.
    ::fcntl(child.in_fd, F_SETFL, O_NONBLOCK);
    child.input = *how.input;
  }
  return child;
}

Ended wait_for(Child& child) {
  Ended ended;
  // A child that ends without reading all its input must not end us.
  struct sigaction ignore {}, old_pipe {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &old_pipe);

  size_t fed = 0;
  if (child.in_fd >= 0 && child.input.empty()) close_fd(child.in_fd);
  // poll() skips negative descriptors, so a pipe that was never made or has been closed drops out
  // by its -1.
  pollfd fds[3] = {{child.in_fd, POLLOUT, 0}, {child.out_fd, POLLIN, 0}, {child.err_fd, POLLIN, 0}};
  std::string* texts[3] = {nullptr, &ended.out, &ended.err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0 || fds[2].fd >= 0) {
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      ::sigaction(SIGPIPE, &old_pipe, nullptr);
      throw std::runtime_error("poll failed");
    }
    // An error event counts too: once the child has closed its input the write fails with EPIPE,
    // and the pipe is closed with the rest unsent.
    if (fds[0].fd >= 0 && fds[0].revents != 0) {
      const ssize_t put = ::write(fds[0].fd, child.input.data() + fed, child.input.size() - fed);
      if (put > 0) fed += static_cast<size_t>(put);
      if (fed == child.input.size() || (put < 0 && errno != EAGAIN && errno != EINTR)) close_fd(fds[0].fd);
    }
    for (int i = 1; i < 3; ++i) {
      // A hang-up without data also leads to the read, whose 0 closes the pipe and lets the loop
      // end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close_fd(fds[i].fd);
      }
    }
  }
  ::sigaction(SIGPIPE, &old_pipe, nullptr);

  int wstatus = 0;
  while (::waitpid(child.pid, &wstatus, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  if (WIFEXITED(wstatus)) ended.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) ended.signal = WTERMSIG(wstatus);
  // Forgets the pid and the descriptor numbers, which are closed by now and may be given out
  // again.
  child = Child{};
  return ended;
}

Ended run(const std::string& program, const std::vector<std::string>& args, const Launch& how) {
  Child child = start(program, args, how);
  return wait_for(child);
}

}  // namespace test_support
