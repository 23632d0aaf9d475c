// The most characters a DOS command tail holds: DOS keeps a program's tail in
// its program segment prefix, a length byte, the text and a CR in 128 bytes.
// The kit keeps the limit on every host: a command the installer starts, the
// arguments a DOS program reads, and the line the installer reads as its
// answer (DOS's own line input holds as many).
#pragma once

#include <cstddef>

namespace platform {

inline constexpr size_t kCommandTailLimit = 126;

}  // namespace platform
