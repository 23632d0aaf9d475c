/*
 * Readies one batch of pairs at a time and hands it to the host, whose null answer ends all
 * further batches.
 */
#include "platform/stream_comparison.h"

#include <algorithm>

namespace platform {

RangePair* RangesAhead::batch_from(size_t k, size_t& n) {
  // The old comparison reads pairs_, so it goes before they are overwritten.
  comparison_.reset();
  first_ = k;
  n = std::min(kBatch, count_ - k);
  pairs_.assign(n, RangePair());
  return pairs_.data();
}

void RangesAhead::start(Reader& a, Reader& b) {
  comparison_ = a.compare_ranges(b, pairs_.data(), pairs_.size());
  host_compares_ = comparison_ != nullptr;
}

}  // namespace platform
