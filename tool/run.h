// One run of the tool: the command line, the banner and usage text, and the
// hand-over to making or applying.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/host_rules.h"
#include "tool/line_sink.h"

namespace tilefix {

// The tile file number of argument 1: decimal in the manner of strtol, the
// value accumulated in 32 bits with wrapping, then its low 16 bits.
int16_t parse_tile_file_num(const std::string& text);

// What the host says about where the lines go.
struct HostTerms {
  // Whether the lines go to a terminal, and of which character set: there,
  // text from the command line is shown with its control characters as '?'.
  Terminal terminal = Terminal::kNone;
  // How the host spells its names: the main of each host gives its own.
  platform::HostRules rules = platform::kPosixRules;
};

// `args` are the arguments after the program name; `files` is the working
// directory, its names taken exactly as given (the tool applies the
// letter-case rules itself where the host's names have letter case).
// Returns the exit status: 0 when the action did all it was asked (or help
// was asked for), 1 after an error, 2 after the invalid-token warning.
int run(const std::vector<std::string>& args, platform::FileSystem& files, LineSink& out, const HostTerms& host = {});
// The same for a host that ignores letter case itself (DOS): every name is
// used as spelled, and the letter-case rules, which would only cost code
// there, stay out of the program.
int run_as_spelled(const std::vector<std::string>& args, platform::FileSystem& files, LineSink& out,
                   const HostTerms& host);

}  // namespace tilefix
