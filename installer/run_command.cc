#include "installer/run_command.h"

#include "installer/path_walk.h"
#include "platform/command_tail.h"
#include "platform/text.h"

namespace installer {

namespace {

// The DOS command-tail limit; the program receives no more than this.
constexpr char kInterpreter[] = "command.com";

// The places to start the interpreter from, in order: a bare name (on this
// host as on DOS, the current directory only), PATH's entries, and the
// program's own directory, which the change into the game directory left.
std::vector<std::string> interpreter_candidates(platform::Programs& programs, const platform::HostRules& rules) {
  std::vector<std::string> candidates{kInterpreter};
  for (std::string& candidate : path_candidates(programs.path_variable(), rules.path_list_separator,
                                                rules.directory_separator, kInterpreter)) {
    candidates.push_back(std::move(candidate));
  }
  const std::string own = programs.program_directory();
  if (!own.empty()) candidates.push_back(platform::join_path(own, kInterpreter, rules.directory_separator));
  return candidates;
}

}  // namespace

CommandRun run_command(platform::Programs& programs, const platform::HostRules& rules, const std::string& command) {
  std::string tail = "/c " + command;
  if (tail.size() > platform::kCommandTailLimit) tail.resize(platform::kCommandTailLimit);
  CommandRun run;
  for (const std::string& candidate : interpreter_candidates(programs, rules)) {
    if (programs.run(candidate, tail, run.exit_status).ok()) {
      run.started = true;
      return run;
    }
  }
  run.exit_status = -1;
  return run;
}

}  // namespace installer
