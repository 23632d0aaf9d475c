// The least command interpreter that the installer needs on a host that has
// none: "command.com /c PROGRAM ARGS..." runs PROGRAM, found as the DOS
// interpreter finds it, waits, and exits with its status.  It expands nothing
// and starts no shell.
#include <sys/wait.h>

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

int run(const std::string& path, char** argv) {
  // The program gets Ctrl-C; the interpreter waits for it to end.
  int status = 0;
  if (platform::spawn_and_wait(path, argv, status) != 0) return bad_command();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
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
  auto program = interpreter::find_program(files, argv[2], path_value);
  if (!program) return bad_command();
  std::vector<char*> child_argv(argv + 2, argv + argc);
  child_argv.push_back(nullptr);
  return run(*program, child_argv.data());
}
