// Hosts that may compare ranges ahead (File::compare_ranges): the pairs are
// handed to the host a batch at a time, the first batch at once, the next
// when a pair past the batch is asked for.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/stream_comparison.h"

namespace platform {

struct StreamComparison::Ahead {
  static constexpr size_t kBatch = 1024;
  const RangeLengths& lengths;
  size_t count;
  bool host_compares = true;
  size_t first = 0;
  size_t batch = 0;
  std::vector<RangePair> pairs;  // read by the comparison, so destroyed after it
  std::unique_ptr<RangeComparison> comparison;

  Ahead(const RangeLengths& l, size_t c) : lengths(l), count(c) {}

  // Starts comparing the batch of pairs from `first_pair` on, from where
  // both streams stand.
  void start(size_t first_pair, Reader& a, Reader& b) {
    comparison.reset();
    first = first_pair;
    batch = std::min(kBatch, count - first);
    pairs.resize(batch);
    int64_t a_at = a.tell();
    int64_t b_at = b.tell();
    for (size_t j = 0; j < batch; ++j) {
      int64_t in_a = 0, in_b = 0;
      bool compared = false;
      lengths.lengths(first + j, in_a, in_b, compared);
      pairs[j] = {a_at, b_at, compared ? in_a : 0};
      a_at += in_a;
      b_at += in_b;
    }
    comparison = a.compare_ranges(b, pairs.data(), batch);
    host_compares = comparison != nullptr;
  }
  bool in_batch(size_t k) const { return k >= first && k - first < batch; }
};

StreamComparison::StreamComparison(Reader& first, Reader& second, const RangeLengths& lengths, size_t count)
    : first_(first), second_(second), ahead_(new Ahead(lengths, count)) {
  if (count > 0) ahead_->start(0, first_, second_);
}

StreamComparison::~StreamComparison() { delete ahead_; }

Comparison StreamComparison::compare(size_t k, int64_t n) {
  Ahead& ahead = *ahead_;
  if (ahead.host_compares && !ahead.in_batch(k) && k < ahead.count) ahead.start(k, first_, second_);
  if (ahead.comparison && ahead.in_batch(k) && ahead.comparison->same(k - ahead.first)) return Comparison::kSame;
  int64_t first_at = first_.tell();
  int64_t second_at = second_.tell();
  Comparison c = compare_streams(first_, second_, n);
  if (c == Comparison::kFailed) return c;
  first_.seek_to(first_at);
  second_.seek_to(second_at);
  return c;
}

}  // namespace platform
