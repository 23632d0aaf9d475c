// The /make action: compares the modified ART file in the working directory
// with the group file's copy and writes the differing slots as a patch file.
#pragma once

#include <cstdint>
#include <string>

#include "tool/console.h"
#include "tool/file_io.h"
#include "tool/group_file.h"

namespace tilefix {

// Returns the run's exit status, after printing the action's lines.
int make_patch(FileOps& files, const std::string& art_name, int16_t tile_file_num, SourceArt& source, LineSink& out);

}  // namespace tilefix
