// Copying between open files inside the host, for copies that do not need
// to see their bytes.
#pragma once

#include <cstdint>

#include "platform/file_system.h"

namespace platform {

// Moves the rest of `in`, from its position, to `out` at its position, as
// far as the host can move it inside itself (File::transfer_to), and returns
// how many bytes it moved.  What it does not move (all of it, on a host that
// cannot) is left for the caller's own loop of reads and writes, which also
// reports what stopped the move: a failed move is never reported here.
int64_t transfer_rest(File& in, File& out);

}  // namespace platform
