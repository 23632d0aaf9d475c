// The installer program: the run on the terminal, with the host's services.
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "installer/journal_run.h"
#include "installer/outcome.h"
#include "installer/posix_host.h"
#include "installer/terminal_console.h"
#include "installer/terminal_restore.h"
#include "platform/program_flags.h"

namespace {

// Starts programs through the host's and then lets the console find out
// where the program left the cursor.
class WatchedPrograms : public platform::Programs {
 public:
  WatchedPrograms(platform::Programs& inner, TerminalConsole& console) : inner_(inner), console_(console) {}
  platform::Status run(const std::string& program, const std::string& command_tail, int& exit_status) override {
    platform::Status s = inner_.run(program, command_tail, exit_status);
    if (s.ok()) console_.child_ended();
    return s;
  }
  std::string path_variable() override { return inner_.path_variable(); }
  std::string program_directory() override { return inner_.program_directory(); }

 private:
  platform::Programs& inner_;
  TerminalConsole& console_;
};

void print_line(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

const char kHelp[] =
    "Usage: installer [--undo]\n"
    "Run it from the add-on kit directory.  It asks for the game directory\n"
    "(Enter alone quits), copies the add-on's files there, keeping a numbered\n"
    "backup (NAME.000, NAME.001, ...) of every file it replaces, runs\n"
    "\"TILEFIX 12 /APPLY\" there through command.com, and shows the closing notes.\n"
    "It keeps a journal (INSTJRNL.NNN) there: a failed or interrupted run puts\n"
    "the game directory back as it was.\n"
    "Without a keyboard: printf '%s\\n' /path/to/game | installer\n"
    "\n"
    "  --undo     ask for the game directory and remove the add-on from it\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See installer(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (platform::answer_standard_flag(argc, argv, "installer", kHelp)) return 0;
  // Past a file-size limit a write then fails as on a full disk, and the run
  // ends with its report instead of the process being killed half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  std::setlocale(LC_CTYPE, "");
  TerminalSetup setup = detect_terminal(STDIN_FILENO, STDOUT_FILENO);
  install_terminal_restore();
  // Ctrl-C during a copy leaves no half-written temporary behind.
  terminal_restore::at_ending_signal(platform::remove_temporaries);
  TerminalConsole console(STDIN_FILENO, STDOUT_FILENO, setup);
  installer::PosixHost posix_host;
  WatchedPrograms programs(posix_host.programs, console);
  platform::Host host{posix_host.files, posix_host.search, programs, platform::kPosixRules};
  installer::JournalKeeper journal(host, terminal_restore::pending_signal, terminal_restore::hold_ending_signals,
                                   platform::is_temporary_name);
  try {
    installer::Outcome outcome = installer::run_with_journal(console, host, journal, argc, argv);
    console.restore();
    for (const std::string& line : installer::lines_after_run(outcome, journal)) print_line(line);
    // A signal that came during the run ends the process as it would have,
    // now that its changes are taken back.
    terminal_restore::end_with_pending_signal();
    return outcome.status;
  } catch (const std::exception& error) {
    // What the host library throws: memory that could not be had.
    console.restore();
    std::fprintf(stderr, "installer: %s\n", error.what());
    return 1;
  }
}
