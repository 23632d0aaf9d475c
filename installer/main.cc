// The installer program: the run on the terminal, with the host's services.
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "installer/dos.h"
#include "installer/installer_exit.h"
#include "installer/run_installer.h"
#include "installer/terminal_console.h"

namespace {

// Starts programs through the host's loader and then lets the console find
// out where the program left the cursor.
class WatchedLoader : public dos::Loader {
 public:
  WatchedLoader(dos::Loader& inner, TerminalConsole& console) : inner_(inner), console_(console) {}
  int execute(const std::string& program, const std::string& command_tail) override {
    int code = inner_.execute(program, command_tail);
    if (code == 0) console_.child_ended();
    return code;
  }

 private:
  dos::Loader& inner_;
  TerminalConsole& console_;
};

void print_line(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

const char kHelp[] =
    "Usage: installer\n"
    "Run it from the add-on kit directory.  It asks for the game directory\n"
    "(Enter alone quits), copies the add-on's files there, keeping a numbered\n"
    "backup (NAME.000, NAME.001, ...) of every file it replaces, runs\n"
    "\"TILEFIX 12 /APPLY\" there through command.com, and shows the closing notes.\n"
    "Without a keyboard: printf '%s\\n' /path/to/game | installer\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See installer(1).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("installer (tile kit) " KIT_VERSION);
    return 0;
  }
  // Past a file-size limit a write then fails as on a full disk, and the run
  // ends with its report instead of the process being killed half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  std::setlocale(LC_CTYPE, "");
  TerminalSetup setup = detect_terminal(STDIN_FILENO, STDOUT_FILENO);
  install_terminal_restore();
  TerminalConsole console(STDIN_FILENO, STDOUT_FILENO, setup);
  dos::Services& host = dos::posix_services();
  WatchedLoader loader(host.loader, console);
  dos::Services services{host.files, host.search, host.directory, loader, host.environment};
  try {
    int status = run_installer(console, services);
    console.restore();
    return status;
  } catch (const RuntimeErrorExit& error) {
    console.restore();
    print_line(runtime_error_report(error));
    return error.code;
  } catch (const InstallerStop& stop) {
    console.restore();
    return stop.status;
  } catch (const std::exception& error) {
    console.restore();
    std::fprintf(stderr, "installer: %s\n", error.what());
    return 1;
  }
}
