// The C string functions GCC's code and libstdc++'s headers call.  Built
// with -fno-tree-loop-distribute-patterns (CMakeLists.txt), so that GCC does
// not turn these very loops back into calls of themselves.  Every near
// object lies below 64 KiB, so the 16-bit string instructions of .code16gcc
// (CX, SI, DI) cover any size.

#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* destination, const void* source, size_t n) {
  void* d = destination;
  asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(n) : : "memory");
  return destination;
}

void* memmove(void* destination, const void* source, size_t n) {
  auto* d = static_cast<uint8_t*>(destination);
  auto* s = static_cast<const uint8_t*>(source);
  if (d <= s || d >= s + n) return memcpy(destination, source, n);
  // Overlapping with the destination above: copy from the last byte down.
  for (size_t i = n; i > 0; --i) d[i - 1] = s[i - 1];
  return destination;
}

void* memset(void* destination, int value, size_t n) {
  void* d = destination;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  return destination;
}

// Four bytes a step with the 386's string compare, then the bytes that
// are left or that differ, one by one: a C loop costs some 8 instructions
// a byte, which is most of what comparing two tile files takes.
int memcmp(const void* a, const void* b, size_t n) {
  auto* x = static_cast<const uint8_t*>(a);
  auto* y = static_cast<const uint8_t*>(b);
  size_t words = n / 4;
  if (words > 0) {
    bool differ;
    asm volatile("repe cmpsl" : "+S"(x), "+D"(y), "+c"(words), "=@ccne"(differ) : : "memory");
    if (differ) {
      // The step that differed: its four bytes decide.
      x -= 4;
      y -= 4;
      n = 4;
    } else {
      n %= 4;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* s, int c, size_t n) {
  auto* p = static_cast<const uint8_t*>(s);
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == static_cast<uint8_t>(c)) return const_cast<uint8_t*>(p + i);
  }
  return nullptr;
}

// The string instruction: a C loop costs some five instructions a byte, and
// the installer's screens measure every line of their texts.
size_t strlen(const char* s) {
  const char* end = s;
  size_t left = 0xFFFF;
  asm volatile("repne scasb" : "+D"(end), "+c"(left) : "a"(0) : "memory");
  return static_cast<size_t>(end - s) - 1;
}

}  // extern "C"
