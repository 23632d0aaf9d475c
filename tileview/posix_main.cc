/*
 * Connects the run to the process: arguments in, collected lines out to the two streams once the
 * run has ended, and the exit status back.
 */
#include "tileview/posix_main.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix_signals.h"
#include "tileview/run.h"

namespace tileview {

namespace {

void print(std::FILE* stream, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
  }
}

}  // namespace

int posix_main(int argc, char** argv, platform::FileSystem& files) {
  platform::remove_temporaries_on_ending_signals();
  // With argc 0 there is no program name to skip, and starting at argv + 1 would pass the end of
  // the range.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> out, err;
  int status = run(args, files, out, err);
  print(stdout, out);
  print(stderr, err);
  if (std::fflush(stdout) != 0) {
    std::fputs("tileview: standard output: cannot write it\n", stderr);
    // Only a success is turned into a failure; any other status is kept.
    if (status == kDone) status = kFailed;
  }
  return status;
}

}  // namespace tileview
