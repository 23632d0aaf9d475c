// INSTALL.EXE for Windows: the run on the console (or the stream form, when
// piped) over the Win32 host, with the installation's journal in the game
// directory.  `INSTALL.EXE --undo` undoes the newest installation there.
#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "installer/journal_run.h"
#include "installer/outcome.h"
#include "installer/win32_console.h"
#include "installer/win32_host.h"
#include "platform/temporary_name.h"

namespace {

void print_line(const std::string& text) {
  const std::string line = text + "\r\n";
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Every end of a run.  Started by a double-click, the console is the
// program's own and its window closes as the program ends: the last screen
// (and REPORT, which otherwise follows the screen as on DOS) then stays
// until a key.  Started from a console that a shell holds, the run ends at
// once and the shell's screen comes back.
void finish(installer::Win32Console& console, const std::vector<std::string>& report) {
  const bool held = console.console_of_its_own();
  if (held) console.hold_until_key(report);
  console.restore();
  if (!held) {
    for (const std::string& line : report) print_line(line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C would end the run wherever it came, in the middle of a copy
  // too; Enter alone at the prompt is the way out, as on DOS.  Programs
  // that the run starts take Ctrl-C as they would.  So no signal ends a
  // run before its end: only a kill does, and the next run offers to undo
  // what the journal tells of it.
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  installer::Win32Console console;
  installer::Win32Host win32_host;
  platform::Host host = win32_host.host();
  installer::JournalKeeper journal(host, nullptr, nullptr, platform::is_temporary_name);
  journal.set_undo_command("INSTALL.EXE --undo");
  try {
    const installer::Outcome outcome = installer::run_with_journal(console, host, journal, argc, argv);
    finish(console, installer::lines_after_run(outcome, journal));
    return outcome.status;
  } catch (const std::exception& error) {
    // What the host library throws: memory that could not be had.
    finish(console, {std::string("INSTALL: ") + error.what()});
    return 1;
  }
}
