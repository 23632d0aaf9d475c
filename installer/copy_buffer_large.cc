// 64 KiB where memory is no object.
#include "installer/copy_buffer.h"

namespace installer {

const size_t kCopyBufferSize = 64 * 1024;
char copy_buffer[kCopyBufferSize];

}  // namespace installer
