#include "installer/run_command.h"

#include "installer/path_walk.h"

namespace {

// The DOS command-tail limit; the program receives no more than this.
constexpr size_t kCommandTailLimit = 126;
constexpr char kInterpreter[] = "command.com";

}  // namespace

void run_command(dos::Services& dos, const std::string& command) {
  std::string path_value = dos.environment.path();
  std::string tail = "/c " + command;
  if (tail.size() > kCommandTailLimit) tail.resize(kCommandTailLimit);
  // A bare name: on this host as on DOS, the current directory only.
  if (dos.loader.execute(kInterpreter, tail) == 0) return;
  for (const std::string& candidate : path_candidates(path_value, ':', '/', kInterpreter)) {
    if (dos.loader.execute(candidate, tail) == 0) return;
  }
}
