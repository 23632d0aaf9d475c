// tileview's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tileview {

enum class Command { kList, kPng, kHelp, kVersion };

struct Options {
  Command command = Command::kList;
  std::vector<std::string> files;
  std::optional<std::string> group;   // --group GRP
  std::optional<std::string> art;     // --art NAME
  std::optional<std::string> output;  // -o OUT.png
  int columns = 0;                    // --columns N; 0 for the default
  int scale = 0;                      // --scale N; 0 for the default
};

inline constexpr int kMaxColumns = 1000;
// --scale: each tile pixel drawn as a square of 1 to kMaxScale pixels.
inline constexpr int kMaxScale = 64;

// Parses the arguments after the program name; false with the reason in
// `error` for a command line that makes no sense.  --help and --version
// count as the first argument only, as for the other programs of the kit.
bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error);

// The help text (no newline at its end) and the version line.
extern const char kHelp[];
extern const char kVersionLine[];

}  // namespace tileview
