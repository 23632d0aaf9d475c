// The least command interpreter that the installer needs on a host that has
// none: "command.com /c PROGRAM ARGS..." runs PROGRAM, found as the DOS
// interpreter finds it, waits, and exits with its status.  It expands nothing
// and starts no shell.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "interpreter/program_search.h"
#include "platform/posix_file_system.h"
#include "platform/posix_programs.h"
#include "platform/program_flags.h"
#include "platform/spawn.h"

namespace {

bool is_run_switch(const char* arg) {
  return arg[0] == '/' && (arg[1] == 'c' || arg[1] == 'C') && arg[2] == '\0';
}

int bad_command() {
  std::fputs("Bad command or file name\n", stdout);
  return 1;
}

// The errors of execve that are the file's own: the host cannot start this
// one (a DOS image where every file shows as executable, a program for
// another machine or without its loader, a script whose interpreter is
// missing, a file being written or gone since it was listed), as DOS cannot
// load a file.  Another file of the name may start.  Any other error (no
// memory, no process) would strike the next one alike.
bool cannot_start(int err) {
  return err == ENOEXEC || err == EACCES || err == EPERM || err == ENOENT || err == ENOTDIR || err == ELOOP ||
         err == EISDIR || err == EINVAL || err == ELIBBAD || err == ETXTBSY;
}

// What the search came to: whether a program ran, and its exit status.
struct Run {
  bool started = false;
  int status = 1;
};

// Starts `path` and waits for it; false (the search goes on) when the host
// cannot start it.
bool try_start(const std::string& path, char** argv, Run& run) {
  // The program gets Ctrl-C; the interpreter waits for it to end.
  int wait_status = 0;
  if (int err = platform::spawn_and_wait(path, argv, wait_status); err != 0) return !cannot_start(err);
  run.started = true;
  run.status = platform::exit_status_of(wait_status);
  return true;
}

const char kHelp[] =
    "Usage: command.com /c PROGRAM [ARGUMENTS...]\n"
    "Runs PROGRAM, looked for as given, then with .COM, then with .EXE, ignoring\n"
    "letter case, in the current directory and then along PATH (or only in the\n"
    "directory it names), without a shell, and exits with its status.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See command.com(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (platform::answer_standard_flag(argc, argv, "command.com", kHelp)) return 0;
  if (argc < 2 || !is_run_switch(argv[1])) {
    std::fputs("Usage: command.com /c PROGRAM [ARGUMENTS...]\n", stderr);
    return 1;
  }
  if (argc < 3) return 0;  // an empty command does nothing
  std::fflush(stdout);
  platform::PosixFileSystem files;
  const std::string path_value = platform::PosixPrograms(files).path_variable();
  std::vector<char*> child_argv(argv + 2, argv + argc);
  child_argv.push_back(nullptr);
  Run run;
  interpreter::find_program(files, argv[2], path_value,
                            [&](const std::string& path) { return try_start(path, child_argv.data(), run); });
  return run.started ? run.status : bad_command();
}
