// Where the installer on DOS and the installer on POSIX differ by a number
// or a rule rather than by code: the limits that DOS sets, and whether the
// host's error codes are DOS's own.  The core reads these and nothing else
// about its host; the separators are in platform/host_conventions.h.
#pragma once

#include <cstddef>

namespace installer {

// A text built by joining pieces holds at most this many characters, on
// every host: the screen lines were never longer.
inline constexpr size_t kTextLimit = 255;

#if defined(KIT_HOST_DOS)
// A name handed to DOS holds at most 79 characters; a longer one is cut
// there (a copy then goes wherever the cut name points, as it always did).
inline constexpr size_t kNameLimit = 79;
// The copy buffer inside the program, for a copy that gets no block of
// DOS's memory (2 KiB or more, stream_block_dos.cc): the whole program lives
// in one small block of conventional memory.
inline constexpr size_t kCopyBufferSize = 512;
// Every failure of the DOS host carries DOS's own error code (150 + the
// device's code after a critical error), which the report gives as it is.
inline constexpr bool kHostCodesAreDos = true;
#else
// Names are not cut: a cut name would send a copy to another path.
inline constexpr size_t kNameLimit = static_cast<size_t>(-1);
inline constexpr size_t kCopyBufferSize = 64 * 1024;
// errno values mean nothing to a DOS user: the report gives the DOS code of
// the failure's category.
inline constexpr bool kHostCodesAreDos = false;
#endif

}  // namespace installer
