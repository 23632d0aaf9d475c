// A first-fit heap over one contiguous range.  Every block starts with a
// 4-byte header (its size, header included, and whether it is in use);
// blocks follow each other to the end of the range, so a block's size leads
// to the next one.  Free neighbours are joined while searching, which keeps
// free() trivial.  The range is below 64 KiB, so a walk over it is short.

#include "dos/heap.h"

#include <new>

#include "dos/runtime.h"

namespace dosrt {

namespace {

struct Header {
  uint16_t size;  // bytes, header included, a multiple of 4
  uint16_t used;
};
constexpr size_t kHeaderSize = sizeof(Header);
constexpr size_t kSmallestBlock = 8;

uint8_t* heap_begin;
uint8_t* heap_end;
size_t in_use;
size_t peak_use;

Header* header_at(uint8_t* p) { return reinterpret_cast<Header*>(p); }

// Makes the free block at `p` swallow the free blocks that follow it.
void join_free_neighbours(uint8_t* p) {
  Header* h = header_at(p);
  for (uint8_t* next = p + h->size; next < heap_end && !header_at(next)->used; next = p + h->size) {
    h->size = static_cast<uint16_t>(h->size + header_at(next)->size);
  }
}

// Leaves `need` bytes in the block at `p` and makes the rest a free block,
// when the rest is big enough to be one.
void split(uint8_t* p, size_t need) {
  Header* h = header_at(p);
  if (h->size - need < kSmallestBlock) return;
  Header* rest = header_at(p + need);
  rest->size = static_cast<uint16_t>(h->size - need);
  rest->used = 0;
  h->size = static_cast<uint16_t>(need);
}

}  // namespace

void heap_init(uint8_t* begin, uint8_t* end) {
  begin = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(begin) + 3) & ~uintptr_t{3});
  end = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(end) & ~uintptr_t{3});
  heap_begin = begin;
  heap_end = end;
  // One free block; the range lies inside one segment, so every size, and
  // every sum of joined sizes, fits the header's 16 bits.
  header_at(begin)->size = static_cast<uint16_t>(end - begin);
  header_at(begin)->used = 0;
}

void* heap_allocate(size_t size) {
  if (size > 0xFFF0) return nullptr;
  size_t need = (size + kHeaderSize + 3) & ~size_t{3};
  if (need < kSmallestBlock) need = kSmallestBlock;
  for (uint8_t* p = heap_begin; p < heap_end; p += header_at(p)->size) {
    if (header_at(p)->used) continue;
    join_free_neighbours(p);
    if (header_at(p)->size < need) continue;
    split(p, need);
    header_at(p)->used = 1;
    in_use += header_at(p)->size;
    if (in_use > peak_use) peak_use = in_use;
    return p + kHeaderSize;
  }
  return nullptr;
}

void heap_free(void* block) {
  if (block == nullptr) return;
  Header* h = header_at(static_cast<uint8_t*>(block) - kHeaderSize);
  h->used = 0;
  in_use -= h->size;
}

size_t heap_largest_free() {
  size_t largest = 0;
  for (uint8_t* p = heap_begin; p < heap_end; p += header_at(p)->size) {
    if (header_at(p)->used) continue;
    join_free_neighbours(p);
    size_t size = header_at(p)->size - kHeaderSize;
    if (size > largest) largest = size;
  }
  return largest;
}

size_t heap_size() { return static_cast<size_t>(heap_end - heap_begin); }

size_t heap_peak_use() { return peak_use; }

}  // namespace dosrt

// The language's allocation functions over the heap.  Without exceptions, a
// plain new that finds no memory ends the program with the kit's message;
// the nothrow forms return nullptr and leave the decision to the caller.

namespace {

void* allocate_or_fail(size_t size) {
  void* p = dosrt::heap_allocate(size);
  if (p == nullptr) dosrt::fail("out of memory");
  return p;
}

}  // namespace

namespace std {
const nothrow_t nothrow{};
}

void* operator new(size_t size) { return allocate_or_fail(size); }
void* operator new[](size_t size) { return allocate_or_fail(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return dosrt::heap_allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return dosrt::heap_allocate(size); }
void operator delete(void* p) noexcept { dosrt::heap_free(p); }
void operator delete[](void* p) noexcept { dosrt::heap_free(p); }
void operator delete(void* p, size_t) noexcept { dosrt::heap_free(p); }
void operator delete[](void* p, size_t) noexcept { dosrt::heap_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { dosrt::heap_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { dosrt::heap_free(p); }
