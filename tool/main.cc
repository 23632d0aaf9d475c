#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "platform/posix_locale.h"
#include "platform/posix_signals.h"
#include "tool/line_sink.h"
#include "tool/messages.h"
#include "tool/run.h"

namespace {

// Each line is flushed at once, so that a program showing the tool's output
// (the installer, through the command interpreter) sees it as it comes.  A
// line that cannot be written (the reader has gone, as with `| head -1`) is
// dropped: the file work goes on as if it had been shown.
class StandardOutput : public tilefix::LineSink {
 public:
  void line(const std::string& text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
};

// A terminal as standard output, of the locale's character set.
tilefix::Terminal standard_output_terminal() {
  if (::isatty(STDOUT_FILENO) != 1) return tilefix::Terminal::kNone;
  std::setlocale(LC_CTYPE, "");
  return platform::locale_is_utf8() ? tilefix::Terminal::kUtf8 : tilefix::Terminal::kBytes;
}

// The run itself, once the signals are set.
int run_tool(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The host's conventions, in the first argument only: --help is the DOS
  // tool's own "/?", and --version its banner line alone.
  if (!args.empty() && args[0] == "--help") args[0] = "/?";
  if (!args.empty() && args[0] == "--version") {
    std::puts("TILEFIX v1.00");
    return 0;
  }
  platform::PosixFileSystem files;
  StandardOutput out;
  tilefix::HostTerms host;
  host.terminal = standard_output_terminal();
  host.rules = platform::kPosixRules;
  return tilefix::run(args, files, out, host);
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the file-size limit then fails like one to a full disk, and
  // the run reports it and removes its temporary, instead of being killed
  // half-way with the temporary left behind.  A write to a pipe whose reader
  // has gone fails likewise, and only the lines are lost.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  platform::remove_temporaries_on_ending_signals();
  // Memory that runs out where the run asks for it (a buffer, a name) ends
  // the run as the tables' does, and as on DOS: one line and status 1.  The
  // way out has closed and removed the temporary; the line is written
  // without asking for more memory.
  try {
    return run_tool(argc, argv);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  std::fputs(tilefix::kOutOfMemoryLine, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  return 1;
}
