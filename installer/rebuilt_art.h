// Whether the TILES012.ART that the tool left in the current directory is
// the group file's copy rebuilt, as far as its header and tables tell: an ART
// file with the copy's first and last tile, exactly as long as its own tables
// say.  A program under the tool's name that only touches the file, or writes
// anything else there, does not pass.
#pragma once

#include "platform/file_system.h"

namespace installer {

// False also when either file cannot be read: the run cannot vouch for it.
// Reads through a few small buffers on the stack (on DOS the whole run has
// a 2 KiB heap and a 3 KiB stack).
bool is_rebuilt_art(platform::FileSystem& files);

}  // namespace installer
