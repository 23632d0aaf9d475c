// One run of tileview: the command line, reading every file named, then the
// listing or the contact sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tileview {

// Exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;  // a file missing, unreadable, truncated, foreign; a sheet not written
inline constexpr int kUsage = 2;   // a command line that makes no sense

// `args` are the arguments after the program name; names are taken as
// given, relative to where `files` stands.  The lines for standard output go to `out`, the
// one line of a problem (or a usage error) to `err`.
int run(const std::vector<std::string>& args, platform::FileSystem& files, std::vector<std::string>& out,
        std::vector<std::string>& err);

}  // namespace tileview
