// The /apply action: rebuilds the ART file in the working directory from the
// group file's copy and the patch file.
#pragma once

#include <cstdint>

#include "tool/console.h"
#include "tool/file_io.h"
#include "tool/group_file.h"

namespace tilefix {

// Returns the run's exit status, after printing the action's lines.
int apply_patch(FileOps& files, int16_t tile_file_num, SourceArt& source, LineSink& out);

}  // namespace tilefix
