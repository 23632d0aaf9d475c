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

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// A range of one file (`offset`, `length`) and one of the same length in
// another file (`other_offset`).
struct RangePair {
  int64_t offset = 0;
  int64_t other_offset = 0;
  int64_t length = 0;
};

// Pairs of ranges that the host is comparing.
class RangeComparison {
 public:
  // Stops comparing what is left, and waits until the host has stopped.
  virtual ~RangeComparison() = default;
  // Whether pair i holds the same bytes in both files, once that is known:
  // true only when both ranges were read whole and are alike.  False is
  // "they differ" or "could not tell" (a read failed or came short): the
  // caller's own comparison then finds out which, and why.
  virtual bool same(size_t i) = 0;
  // Compares `count` other pairs in place of those (which are no longer
  // read once it returns), on the same threads; false, with the old pairs
  // still compared, where memory runs out.
  virtual bool retarget(const RangePair* pairs, size_t count) = 0;
  // Whether `length` bytes at `offset` and at `other_offset` of the other
  // file are the same, compared now on the calling thread, in the buffers
  // that it compares in while it waits; false where a read fails.
  virtual bool same_now(int64_t offset, int64_t other_offset, int64_t length) = 0;
};

// Starts threads comparing the pairs; same(i) waits for pair i, and the
// calling thread compares while it waits.  Fewer threads, down to the
// calling one alone, where the host starts no more or the bytes are few.
// The threads wait for the pairs of a retarget() once they are done, until
// the comparison is destroyed.
std::unique_ptr<RangeComparison> compare_in_parallel(int fd, int other_fd, const RangePair* pairs, size_t count,
                                                     unsigned threads = 0);

// A file compared with another ahead of its reader (File::known_same): from
// a pair of offsets on, the bytes of both in ranges of `range` bytes, to the
// end of the shorter or `most` ranges on.  A reader that compares slot
// after slot asks about ranges that follow one another, at the same
// distance between the two offsets until a slot of other sizes moves it:
// the answers wait only for the ranges they touch, while the rest is being
// compared on.
class ComparisonAhead {
 public:
  static constexpr int64_t kRange = 128 * 1024;
  static constexpr size_t kMost = 4096;

  // Null where nothing is left to compare or the host refuses.
  static std::unique_ptr<ComparisonAhead> start(int fd, int other_fd, int64_t offset, int64_t other_offset,
                                                int64_t range = kRange, size_t most = kMost);
  ~ComparisonAhead();

  // Whether this comparison holds `length` bytes at `offset` against the
  // file open as `other_fd` (the same file as when it started) at
  // `other_offset`.
  bool covers(int other_fd, int64_t offset, int64_t other_offset, int64_t length) const;
  // The same, for a caller that knows the other file to be the one compared.
  bool holds(int64_t offset, int64_t other_offset, int64_t length) const;
  // Whether those bytes are the same (see RangeComparison::same), for
  // ranges that this comparison covers.
  bool same(int64_t offset, int64_t length);
  // Compares from these offsets on in place of what it compared, on the
  // same threads; false where the other file is not the one it compared,
  // or nothing is left there (then it covers nothing).
  bool restart(int other_fd, int64_t offset, int64_t other_offset);

 private:
  ComparisonAhead() = default;
  // The ranges from these offsets on.
  bool lay_out(int64_t offset, int64_t other_offset, std::vector<RangePair>& ranges);
  bool same_other(int other_fd) const;

  int fd_ = -1;     // the file's, which outlives this comparison
  int other_ = -1;  // a descriptor of its own: the reader may close the other file first
  dev_t other_device_ = 0;
  ino_t other_inode_ = 0;
  int64_t start_ = 0;
  int64_t end_ = 0;
  int64_t distance_ = 0;  // other_offset - offset
  int64_t range_ = kRange;
  size_t most_ = kMost;
  std::vector<RangePair> ranges_;
  std::unique_ptr<RangeComparison> comparison_;  // reads ranges_ and other_: destroyed first
};

}  // namespace platform
