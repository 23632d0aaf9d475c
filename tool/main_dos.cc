// TILEFIX for DOS: the core over DOS's own files.  The arguments are the
// words of the command tail (dos/command_line.h); each line goes to standard
// output ending in CR LF, as DOS programs end theirs.
#include <string>
#include <vector>

#include "dos/int21.h"
#include "dos/runtime.h"
#include "platform/dos_file_system.h"
#include "tool/line_sink.h"
#include "tool/run.h"

namespace {

// One write per line, so that a program showing the tool's output (the
// installer, through the command interpreter) sees each line as it comes.
class StandardOutput : public tilefix::LineSink {
 public:
  void line(const std::string& text) override { dosrt::write_stdout(text + "\r\n"); }
};

}  // namespace

int main(int argc, char** argv) {
  // DOS would end the program at the next call that looks for Ctrl-C, with
  // its temporary left beside the target; the run is bounded and ends
  // through the steps that remove the temporary instead.
  dosrt::ignore_break();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  platform::DosFileSystem files;
  StandardOutput out;
  // The switch is quoted as typed: DOS's console shows bytes 80h-9Fh as
  // letters of its code page, not as controls.
  tilefix::HostTerms host;
  host.terminal = tilefix::Terminal::kNone;
  host.rules = platform::kDosRules;
  return tilefix::run_as_spelled(args, files, out, host);
}
