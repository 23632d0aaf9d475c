// 512 bytes on DOS, for a copy that gets no block of DOS's memory (2 KiB or
// more, stream_block_dos.cc): the whole program lives in one small block of
// conventional memory.
#include "installer/copy_buffer.h"

namespace installer {

const size_t kCopyBufferSize = 512;
char copy_buffer[kCopyBufferSize];

}  // namespace installer
