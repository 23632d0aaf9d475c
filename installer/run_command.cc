#include "installer/run_command.h"

#include "installer/path_walk.h"
#include "platform/command_tail.h"
#include "platform/text.h"

namespace installer {

namespace {

// The DOS command-tail limit; the program receives no more than this.
constexpr char kInterpreter[] = "command.com";

}  // namespace

CommandRun run_command(platform::Programs& programs, const platform::HostRules& rules, const std::string& command) {
  std::string tail = "/c " + command;
  if (tail.size() > platform::kCommandTailLimit) tail.resize(platform::kCommandTailLimit);
  // The places to start the interpreter from, in order: a bare name (on this
  // host as on DOS, the current directory only), PATH's entries, and the
  // program's own directory, which the change into the game directory left.
  // Each is made only when the one before did not start.
  const std::string path = programs.path_variable();
  const std::string own = programs.program_directory();
  CommandRun run;
  const auto starts = [&](const std::string& candidate) {
    return programs.run(candidate, tail, run.exit_status).ok();
  };
  run.started = starts(kInterpreter);
  std::string candidate;
  for (PathWalk walk(path, rules.path_list_separator, rules.directory_separator);
       !run.started && walk.next(kInterpreter, candidate);) {
    run.started = starts(candidate);
  }
  if (!run.started && !own.empty()) {
    run.started = starts(platform::join_path(own, kInterpreter, rules.directory_separator));
  }
  if (!run.started) run.exit_status = -1;
  return run;
}

}  // namespace installer
