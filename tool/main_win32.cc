// TILEFIX for Windows: the core over the Win32 host's files, as a console
// program.  Each line goes to standard output ending in CR LF, as on DOS: to
// a console as UTF-16 (WriteConsoleW), to a file or a pipe as the bytes the
// core made.  "/?" is the help, as on DOS.
#include <windows.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/temporaries.h"
#include "platform/win32_file_system.h"
#include "platform/win32_text.h"
#include "tool/line_sink.h"
#include "tool/messages.h"
#include "tool/run.h"

namespace {

class StandardOutput : public tilefix::LineSink {
 public:
  StandardOutput() : handle_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
    DWORD mode = 0;
    console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle_, &mode);
  }
  bool console() const { return console_; }

  // One write per line, so that a program showing the tool's output (the
  // installer, through the command interpreter) sees each line as it comes.
  // A line that cannot be written is dropped: the file work goes on.
  void line(const std::string& text) override {
    const std::string bytes = text + "\r\n";
    if (console_) {
      const std::wstring wide = platform::wide(bytes);
      DWORD written = 0;
      ::WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
      return;
    }
    DWORD written = 0;
    ::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }

 private:
  HANDLE handle_;
  bool console_ = false;
};

// Ctrl-C, Ctrl-Break and the console window's closing end the process from a
// thread of their own: the temporary that the run holds then is removed
// first (platform/temporaries.h), and the default handler then ends the
// process as it would have.  Only a kill that no handler sees leaves one
// behind.
BOOL WINAPI on_console_event(DWORD) {
  platform::remove_temporaries();
  return FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
  StandardOutput out;
  // Memory that runs out where the run asks for it (a buffer, a name) ends
  // the run as on the other hosts: one line and status 1, the temporary
  // closed and removed on the way out.
  try {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(platform::narrow(argv[i]));
    platform::Win32FileSystem files;
    tilefix::HostTerms host;
    // A console takes the text as UTF-16, converted from the core's UTF-8.
    host.terminal = out.console() ? tilefix::Terminal::kUtf8 : tilefix::Terminal::kNone;
    host.rules = platform::kWindowsRules;
    return tilefix::run(args, files, out, host);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  out.line(tilefix::kOutOfMemoryLine);
  return 1;
}
