// A host that compares nothing ahead: each pair when it is asked for.
#include "platform/stream_comparison.h"

namespace platform {

StreamComparison::StreamComparison(Reader& first, Reader& second, const RangeLengths&, size_t)
    : first_(first), second_(second) {}

StreamComparison::~StreamComparison() {}

Comparison StreamComparison::compare(size_t, int64_t n) {
  int64_t first_at = first_.tell();
  int64_t second_at = second_.tell();
  Comparison c = compare_streams(first_, second_, n);
  if (c == Comparison::kFailed) return c;
  first_.seek_to(first_at);
  second_.seek_to(second_at);
  return c;
}

}  // namespace platform
