// INSTALL.EXE for Windows: the run on the console (or the stream form, when
// piped) over the Win32 host.  It takes no arguments.
#include <windows.h>

#include <exception>
#include <string>

#include "installer/outcome.h"
#include "installer/run_installer.h"
#include "installer/win32_console.h"
#include "installer/win32_host.h"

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
void finish(installer::Win32Console& console, const std::string& report) {
  const bool held = console.console_of_its_own();
  if (held) console.hold_until_key(report);
  console.restore();
  if (!report.empty() && !held) print_line(report);
}

}  // namespace

int main() {
  // Ctrl-C would end the run wherever it came, in the middle of a copy
  // too; Enter alone at the prompt is the way out, as on DOS.  Programs
  // that the run starts take Ctrl-C as they would.
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  installer::Win32Console console;
  installer::Win32Host win32_host;
  platform::Host host = win32_host.host();
  try {
    const installer::Outcome outcome = installer::run_installer(console, host);
    finish(console,
           outcome.kind == installer::Outcome::Kind::kRuntimeError ? installer::runtime_error_report(outcome) : "");
    return outcome.status;
  } catch (const std::exception& error) {
    // What the host library throws: memory that could not be had.
    finish(console, std::string("INSTALL: ") + error.what());
    return 1;
  }
}
