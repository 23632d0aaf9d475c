// The copy buffer inside the program, for a copy that gets no larger block:
// one serves every copy, since the installer copies one file at a time, and
// a buffer that is never allocated cannot fail to be.  Each host sizes its
// own (copy_buffer_dos.cc, copy_buffer_large.cc).
#pragma once

#include <cstddef>

namespace installer {

extern char copy_buffer[];
extern const size_t kCopyBufferSize;

}  // namespace installer
