// tileview for POSIX: the run over the current directory's files, its lines
// on standard output and standard error.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "tileview/run.h"

namespace {

void print(std::FILE* stream, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  platform::PosixFileSystem files;
  std::vector<std::string> out, err;
  int status = tileview::run(args, files, ::getpid(), out, err);
  print(stdout, out);
  print(stderr, err);
  if (std::fflush(stdout) != 0) {
    std::fputs("tileview: standard output: cannot write it\n", stderr);
    if (status == tileview::kDone) status = tileview::kFailed;
  }
  return status;
}
