#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tool/console.h"
#include "tool/file_io.h"
#include "tool/run.h"

namespace {

// Each line is flushed at once, so that a program showing the tool's output
// (the installer, through the command interpreter) sees it as it comes.
class StandardOutput : public tilefix::LineSink {
 public:
  void line(const std::string& text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // A write past the file-size limit then fails like one to a full disk, and
  // the run reports it and removes its temporary, instead of being killed
  // half-way with the temporary left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The host's conventions, in the first argument only: --help is the DOS
  // tool's own "/?", and --version its banner line alone.
  if (!args.empty() && args[0] == "--help") args[0] = "/?";
  if (!args.empty() && args[0] == "--version") {
    std::puts("TILEFIX v1.00");
    return 0;
  }
  tilefix::PosixFileOps files;
  StandardOutput out;
  return tilefix::run(args, files, out);
}
