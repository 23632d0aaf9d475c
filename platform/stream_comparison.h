// Comparing two streams range after range: pair k of ranges starts where
// pair k - 1 ended, in both files.  Where the host compares many ranges at
// once faster than the streams do (File::compare_ranges), the pairs after the
// one asked for are compared ahead, a batch at a time, while the caller
// works on; elsewhere each pair is compared when it is asked for.  A DOS
// program has no room in its one segment for the batches, and its image
// links none of their code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/file_system.h"
#include "platform/stream.h"

namespace platform {

// Compares the next n bytes of both streams as compare_streams does, and
// then moves both back to where they stood (no call while the bytes are
// still buffered); on kFailed they stay where the failure left them.
inline Comparison compare_in_place(Reader& a, Reader& b, int64_t n) {
  int64_t a_at = a.tell();
  int64_t b_at = b.tell();
  Comparison c = compare_streams(a, b, n);
  if (c == Comparison::kFailed) return c;
  a.seek_to(a_at);
  b.seek_to(b_at);
  return c;
}

// The batches of pairs that the host compares ahead.
class RangesAhead {
 public:
  static constexpr size_t kBatch = 1024;
  explicit RangesAhead(size_t count) : count_(count) {}

  // Whether a batch is to start at pair k: the host has not refused one,
  // and pair k is past the batch that it has.
  bool due(size_t k) const { return host_compares_ && k < count_ && !in_batch(k); }
  // The pairs of the batch from pair k on, `n` of them, for the caller to
  // fill in before start(); they are read until the next batch starts.
  RangePair* batch_from(size_t k, size_t& n);
  // Starts comparing the batch.
  void start(Reader& a, Reader& b);
  // Whether the host found pair k the same.
  bool known_same(size_t k) { return comparison_ && in_batch(k) && comparison_->same(k - first_); }

 private:
  bool in_batch(size_t k) const { return k >= first_ && k - first_ < pairs_.size(); }

  size_t count_;
  bool host_compares_ = true;
  size_t first_ = 0;
  std::vector<RangePair> pairs_;  // read by the comparison, so destroyed after it
  std::unique_ptr<RangeComparison> comparison_;
};

// Where the host compares nothing ahead.
struct NoRangesAhead {
  explicit NoRangesAhead(size_t) {}
  bool due(size_t) const { return false; }
  RangePair* batch_from(size_t, size_t& n) {
    n = 0;
    return nullptr;
  }
  void start(Reader&, Reader&) {}
  bool known_same(size_t) { return false; }
};

template <bool kHostCompares>
struct AheadFor {
  using Type = RangesAhead;
};
template <>
struct AheadFor<false> {
  using Type = NoRangesAhead;
};

// `Lengths` says how long the pairs are: lengths(k, first, second, compared)
// gives pair k's range in the first file and in the second, and whether its
// bytes are compared at all (a pair that is not is never asked about, and
// takes no time ahead).
template <class Lengths>
class StreamComparison {
 public:
  // Both streams stand at the start of pair 0 of `count` pairs; `lengths`
  // lives as long as this comparison.
  StreamComparison(Reader& first, Reader& second, const Lengths& lengths, size_t count)
      : first_(first), second_(second), lengths_(lengths), ahead_(count) {
    if (ahead_.due(0)) start(0);
  }

  // Compares the next n bytes of both streams, which stand at the start of
  // pair k, as compare_in_place does.  A pair found the same ahead is not
  // read again; any other is, here, so a failure is the one of its pair.
  Comparison compare(size_t k, int64_t n) {
    if (ahead_.due(k)) start(k);
    if (ahead_.known_same(k)) return Comparison::kSame;
    return compare_in_place(first_, second_, n);
  }

 private:
  // The batch from pair k on, from where both streams stand.
  void start(size_t k) {
    size_t n = 0;
    RangePair* pairs = ahead_.batch_from(k, n);
    int64_t first_at = first_.tell();
    int64_t second_at = second_.tell();
    for (size_t j = 0; j < n; ++j) {
      int64_t in_first = 0, in_second = 0;
      bool compared = false;
      lengths_.lengths(k + j, in_first, in_second, compared);
      pairs[j] = {first_at, second_at, compared ? in_first : 0};
      first_at += in_first;
      second_at += in_second;
    }
    ahead_.start(first_, second_);
  }

  Reader& first_;
  Reader& second_;
  const Lengths& lengths_;
  typename AheadFor<kStreamShortcuts>::Type ahead_;
};

}  // namespace platform
