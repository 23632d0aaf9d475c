// 64-bit division for GCC's i386 code, which calls these helpers for
// int64_t / and %.  libgcc has them, but built for 32-bit protected mode:
// its code would run wrongly in a 16-bit segment.  Plain shift-and-subtract,
// one bit at a time: the kit divides 64-bit numbers only to print them.

#include <cstdint>

extern "C" {

uint64_t __udivmoddi4(uint64_t numerator, uint64_t denominator, uint64_t* remainder) {
  uint64_t quotient = 0;
  uint64_t rest = 0;
  if (denominator == 0) {
    // As the hardware would, but without trapping: no answer is right.
    if (remainder) *remainder = numerator;
    return ~uint64_t{0};
  }
  for (int bit = 63; bit >= 0; --bit) {
    rest = (rest << 1) | ((numerator >> bit) & 1);
    if (rest >= denominator) {
      rest -= denominator;
      quotient |= uint64_t{1} << bit;
    }
  }
  if (remainder) *remainder = rest;
  return quotient;
}

uint64_t __udivdi3(uint64_t n, uint64_t d) { return __udivmoddi4(n, d, nullptr); }

uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t r;
  __udivmoddi4(n, d, &r);
  return r;
}

namespace {

uint64_t magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

}  // namespace

// Truncating towards zero; the remainder takes the numerator's sign.
int64_t __divmoddi4(int64_t n, int64_t d, int64_t* remainder) {
  uint64_t r;
  uint64_t q = __udivmoddi4(magnitude(n), magnitude(d), &r);
  if (remainder) *remainder = static_cast<int64_t>(n < 0 ? 0 - r : r);
  return static_cast<int64_t>((n < 0) != (d < 0) ? 0 - q : q);
}

int64_t __divdi3(int64_t n, int64_t d) { return __divmoddi4(n, d, nullptr); }

int64_t __moddi3(int64_t n, int64_t d) {
  int64_t r;
  __divmoddi4(n, d, &r);
  return r;
}

}  // extern "C"
