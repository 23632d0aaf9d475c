// Comparing two streams range after range: pair k of ranges starts where
// pair k - 1 ended, in both files.  Where the host compares many ranges at
// once faster than the streams do (File::compare_ranges), the pairs after the
// one asked for are compared ahead, a batch at a time, while the caller
// works on; elsewhere each pair is compared when it is asked for.  Which of
// the two a host does is chosen by file (stream_comparison_ahead.cc,
// stream_comparison_dos.cc, whose one segment has no room for the batches).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/stream.h"

namespace platform {

// The lengths of the pairs, for comparing them ahead: pair k's range in the
// first file and in the second, and whether its bytes are compared at all
// (a pair that is not is asked about never, and takes no time ahead).
class RangeLengths {
 public:
  virtual void lengths(size_t k, int64_t& first, int64_t& second, bool& compared) const = 0;

 protected:
  ~RangeLengths() = default;
};

class StreamComparison {
 public:
  // Both streams stand at the start of pair 0 of `count` pairs.  `lengths`
  // lives as long as this comparison.
  StreamComparison(Reader& first, Reader& second, const RangeLengths& lengths, size_t count);
  StreamComparison(const StreamComparison&) = delete;
  StreamComparison& operator=(const StreamComparison&) = delete;
  // Stops comparing ahead, and waits until the host has stopped.
  ~StreamComparison();

  // Compares the next n bytes of both streams, which stand at the start of
  // pair k, as compare_streams does; both streams stay where they stand.
  // On kFailed, the status of the stream that failed says why (a pair found
  // the same ahead is not read again; any other is, here, so a failure is
  // the one of its pair).
  Comparison compare(size_t k, int64_t n);

 private:
  struct Ahead;

  Reader& first_;
  Reader& second_;
  Ahead* ahead_ = nullptr;  // owned; none where the host compares nothing ahead
};

}  // namespace platform
