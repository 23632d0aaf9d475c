// The temporaries of this process that are neither in their place nor
// removed yet: one table for every program and host.  The host's file
// system keeps it (create_temporary holds each temporary before it makes
// it; the rename or removal that ends one lets go of it), and each
// program's main hands remove_temporaries() to whatever may end the
// process half-way: the POSIX ending signals (posix_signals.h), the Windows
// console's control events.  Only a kill that nothing sees then leaves a
// temporary behind.  DOS ignores Break while the kit's programs run, so
// there a run ends half-way only through the runtime's exit (out of memory,
// a library error: dos/runtime.h), to which the DOS file system hands
// remove_temporaries with its first temporary.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// How a host removes one of its temporaries: `directory` and `name` as the
// host gave them to hold_temporary.  `remove` is async-signal-safe; `let_go`
// frees what the host kept for it (a descriptor of the directory).
struct TemporaryHost {
  void (*remove)(intptr_t directory, const char* name);
  void (*let_go)(intptr_t directory);
};

// From now on `name` (and `directory`, the host's handle of where it is,
// or -1) is removed by remove_temporaries.  Its last component, which the
// host makes unique in the process, is what forget_temporary knows it by.
// False where the table is full or no memory is left: the run still
// removes it on every end it sees itself.
bool hold_temporary(const TemporaryHost& host, intptr_t directory, const std::string& name);

// The temporary that `path` (any path of it) names is in its place, gone,
// or no longer the run's: nothing removes it any more.
void forget_temporary(const std::string& path);

// Whether a temporary of that last component is held.
bool holds_temporary(const std::string& path);

// Removes every temporary held.  Async-signal-safe: for a handler of a
// signal that ends the process, which calls it before the process ends.
void remove_temporaries();

}  // namespace platform
