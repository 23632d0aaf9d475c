#include "installer/run_command.h"

#include "installer/path_walk.h"
#include "platform/host_conventions.h"

namespace installer {

namespace {

// The DOS command-tail limit; the program receives no more than this.
constexpr size_t kCommandTailLimit = 126;
constexpr char kInterpreter[] = "command.com";

}  // namespace

void run_command(platform::Programs& programs, const std::string& command) {
  const std::string path_value = programs.path_variable();
  std::string tail = "/c " + command;
  if (tail.size() > kCommandTailLimit) tail.resize(kCommandTailLimit);
  int exit_status = 0;
  // A bare name: on this host as on DOS, the current directory only.
  if (programs.run(kInterpreter, tail, exit_status).ok()) return;
  for (const std::string& candidate :
       path_candidates(path_value, platform::kPathListSeparator, platform::kDirectorySeparator, kInterpreter)) {
    if (programs.run(candidate, tail, exit_status).ok()) return;
  }
}

}  // namespace installer
