// Comparing many pairs of byte ranges of two open files at once, on POSIX.
//
// One core compares bytes from the host's cache as fast as it can copy
// them; several threads reading with pread, which neither moves the
// descriptors' positions nor touches the page tables, go as fast as the
// memory lets them.  (Windows of mapped files lost here, even in one
// thread: mapping and unmapping each window cost more than the copy that
// they save, and stop every thread of the process while the page tables
// change.)
#pragma once

#include <cstddef>
#include <memory>

#include "platform/file_system.h"

namespace platform {

// Starts threads comparing the pairs; same(i) waits for pair i, and the
// calling thread compares while it waits.  Fewer threads, down to the
// calling one alone, where the host starts no more or the bytes are few.
std::unique_ptr<RangeComparison> compare_in_parallel(int fd, int other_fd, const RangePair* pairs, size_t count,
                                                     unsigned threads = 0);

}  // namespace platform
