// The near heap: what operator new hands out, between the end of .bss and
// the stack, inside the program's 64 KiB segment.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dosrt {

// Called once by the start-up code, before any constructor.
void heap_init(uint8_t* begin, uint8_t* end);

// `size` bytes aligned to 4, or nullptr when no free block is big enough.
void* heap_allocate(size_t size);
// Takes back a block of heap_allocate; nullptr is ignored.
void heap_free(void* block);

// The largest block heap_allocate could hand out now, for tests and reports.
size_t heap_largest_free();
// The heap's bytes, and the most of them in use at once so far (block
// headers included), for reports of what a program needs.
size_t heap_size();
size_t heap_peak_use();

}  // namespace dosrt
