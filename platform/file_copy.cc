#include "platform/file_copy.h"

namespace platform {

int64_t transfer_rest(File& in, File& out) {
  // What one call moves fits a size_t on every host; the host may move less.
  const size_t most = static_cast<size_t>(-1) >> 1;
  int64_t moved = 0;
  for (;;) {
    size_t done = 0;
    if (!in.transfer_to(out, most, done) || done == 0) return moved;
    moved += static_cast<int64_t>(done);
  }
}

}  // namespace platform
