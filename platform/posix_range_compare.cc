#include "platform/posix_range_compare.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace platform {

namespace {

// Bytes compared at a time: the pieces that the threads share out, and the
// two buffers of each thread, which stay in its core's cache.
constexpr size_t kPiece = 64 * 1024;
// More threads than this gained nothing here, nor did six against four by
// much: the memory is then the limit.
constexpr unsigned kMostThreads = 6;
// A helper's stack holds little: its buffers are on the heap.
constexpr size_t kHelperStack = 256 * 1024;
// About a piece's time of pause instructions.
constexpr int kSpins = 4000;

// Tells the core that this thread is waiting in a spin.
inline void spin_once() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield");
#endif
}

// All `length` bytes at `offset`, or false.
bool read_whole(int fd, uint8_t* buffer, size_t length, int64_t offset) {
  while (length > 0) {
    const ssize_t got = ::pread(fd, buffer, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    length -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

class ParallelComparison : public RangeComparison {
 public:
  ParallelComparison(int fd, int other_fd) : fd_(fd), other_fd_(other_fd) {}

  ~ParallelComparison() override {
    pthread_mutex_lock(&lock_);
    stopped_ = true;
    pthread_cond_broadcast(&go_);
    pthread_mutex_unlock(&lock_);
    for (unsigned i = 0; i < helpers_; ++i) pthread_join(helper_[i], nullptr);
    pthread_cond_destroy(&settled_);
    pthread_cond_destroy(&go_);
    pthread_mutex_destroy(&lock_);
  }

  bool prepare(const RangePair* pairs, size_t count) {
    buffers_.reset(new (std::nothrow) uint8_t[kMostThreads * 2 * kPiece]);
    return buffers_ && retarget(pairs, count);
  }

  // Helpers for all but the calling thread's share, and none for less than
  // a few pieces each.  They take no signals: the program's handlers run in
  // its own thread, as they always have.
  void start_helpers(unsigned threads) {
    int64_t bytes = 0;
    for (size_t i = 0; i < count_; ++i) bytes += std::max<int64_t>(pairs_[i].length, 0);
    const auto wanted = static_cast<unsigned>(
        std::clamp<int64_t>(bytes / static_cast<int64_t>(4 * kPiece), 1, std::clamp(threads, 1u, kMostThreads)));
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_attr_t attributes;
    const bool sized = pthread_attr_init(&attributes) == 0 && pthread_attr_setstacksize(&attributes, kHelperStack) == 0;
    while (helpers_ + 1 < wanted &&
           pthread_create(&helper_[helpers_], sized ? &attributes : nullptr, help, this) == 0) {
      ++helpers_;
    }
    if (sized) pthread_attr_destroy(&attributes);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // The helpers touch their memory only once all are there: the faults of
    // one running helper held up the start of the next by milliseconds.
    pthread_mutex_lock(&lock_);
    started_ = true;
    pthread_cond_broadcast(&go_);
    pthread_mutex_unlock(&lock_);
  }

  bool retarget(const RangePair* pairs, size_t count) override {
    std::unique_ptr<PairState[]> state(new (std::nothrow) PairState[count]);
    if (!state) return false;
    for (size_t i = 0; i < count; ++i) {
      const int64_t length = pairs[i].length;
      state[i].same.store(length >= 0);
      state[i].pieces_left.store(
          length > 0 ? (length + static_cast<int64_t>(kPiece) - 1) / static_cast<int64_t>(kPiece) : 0);
    }
    pthread_mutex_lock(&lock_);
    ++generation_;
    pairs_ = pairs;
    count_ = count;
    state_.swap(state);
    next_pair_ = 0;
    next_offset_ = 0;
    pthread_cond_broadcast(&go_);
    pthread_mutex_unlock(&lock_);
    // The old states go once no helper can still write to them: finish()
    // looks at the generation under the lock first.
    return true;
  }

  bool same(size_t i) override {
    if (i >= count_) return false;
    uint8_t* buffers = buffers_.get();
    // Compare what nobody has taken yet; once the rest is all being
    // compared by the helpers, wait for them: for a piece's time in a spin,
    // since going to sleep and waking took longer than most waits, and
    // asleep after that (a helper may have lost its core).
    Piece piece;
    while (!settled(i) && take(piece, false)) {
      compare(piece, buffers);
      finish(piece);
    }
    for (int spin = 0; spin < kSpins && !settled(i); ++spin) spin_once();
    if (!settled(i)) {
      pthread_mutex_lock(&lock_);
      while (!settled(i)) pthread_cond_wait(&settled_, &lock_);
      pthread_mutex_unlock(&lock_);
    }
    return state_[i].same.load();
  }

  bool same_now(int64_t offset, int64_t other_offset, int64_t length) override {
    uint8_t* mine = buffers_.get();
    uint8_t* theirs = mine + kPiece;
    for (int64_t done = 0; done < length;) {
      const auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kPiece), length - done));
      if (!read_whole(fd_, mine, n, offset + done) || !read_whole(other_fd_, theirs, n, other_offset + done) ||
          std::memcmp(mine, theirs, n) != 0) {
        return false;
      }
      done += static_cast<int64_t>(n);
    }
    return true;
  }

 private:
  // Written by any thread.
  struct PairState {
    std::atomic<bool> same{true};
    std::atomic<int64_t> pieces_left{0};  // taken or not, still to be compared
  };
  struct Piece {
    unsigned generation;
    size_t pair;
    int64_t offset;  // in the first file
    int64_t other_offset;
    size_t length;
    bool same;
  };

  static void* help(void* self) {
    auto& comparison = *static_cast<ParallelComparison*>(self);
    pthread_mutex_lock(&comparison.lock_);
    while (!comparison.started_) pthread_cond_wait(&comparison.go_, &comparison.lock_);
    pthread_mutex_unlock(&comparison.lock_);
    comparison.run(comparison.buffers_.get() + 2 * kPiece * ++comparison.buffers_taken_);
    return nullptr;
  }

  void run(uint8_t* buffers) {
    Piece piece;
    while (take(piece, true)) {
      compare(piece, buffers);
      finish(piece);
    }
  }

  bool settled(size_t i) const { return !state_[i].same.load() || state_[i].pieces_left.load() == 0; }

  // The next piece of a pair still thought the same; false when none is
  // left or the comparison stops.  A helper (`waits`) waits for the pairs of
  // a retarget() once all are taken, until the comparison stops.
  bool take(Piece& piece, bool waits) {
    pthread_mutex_lock(&lock_);
    for (;;) {
      while (!stopped_ && next_pair_ < count_ &&
             (next_offset_ >= pairs_[next_pair_].length || !state_[next_pair_].same.load())) {
        ++next_pair_;
        next_offset_ = 0;
      }
      if (!waits || stopped_ || next_pair_ < count_) break;
      pthread_cond_wait(&go_, &lock_);
    }
    const bool found = !stopped_ && next_pair_ < count_;
    if (found) {
      const RangePair& p = pairs_[next_pair_];
      piece.generation = generation_;
      piece.pair = next_pair_;
      piece.offset = p.offset + next_offset_;
      piece.other_offset = p.other_offset + next_offset_;
      piece.length = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kPiece), p.length - next_offset_));
      next_offset_ += static_cast<int64_t>(piece.length);
    }
    pthread_mutex_unlock(&lock_);
    return found;
  }

  // Outside the lock.
  void compare(Piece& piece, uint8_t* buffers) const {
    uint8_t* mine = buffers;
    uint8_t* theirs = buffers + kPiece;
    piece.same = read_whole(fd_, mine, piece.length, piece.offset) &&
                 read_whole(other_fd_, theirs, piece.length, piece.other_offset) &&
                 std::memcmp(mine, theirs, piece.length) == 0;
  }

  // Wakes a caller asleep in same(), under the lock so that it cannot miss
  // the news between its last look and its sleep.  A piece of the pairs
  // before the last retarget() counts for nothing.
  void finish(const Piece& piece) {
    pthread_mutex_lock(&lock_);
    if (piece.generation == generation_) {
      PairState& state = state_[piece.pair];
      if (!piece.same) state.same.store(false);
      if (state.pieces_left.fetch_sub(1) == 1 || !piece.same) pthread_cond_broadcast(&settled_);
    }
    pthread_mutex_unlock(&lock_);
  }

  const int fd_;
  const int other_fd_;
  unsigned generation_ = 0;  // of the pairs, counted by retarget()
  const RangePair* pairs_ = nullptr;
  size_t count_ = 0;
  std::unique_ptr<PairState[]> state_;
  // Two pieces for each thread: the calling thread's first, then the
  // helpers' in the order they start.
  std::unique_ptr<uint8_t[]> buffers_;
  std::atomic<unsigned> buffers_taken_{0};
  pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t settled_ = PTHREAD_COND_INITIALIZER;
  pthread_cond_t go_ = PTHREAD_COND_INITIALIZER;
  bool started_ = false;
  bool stopped_ = false;
  size_t next_pair_ = 0;
  int64_t next_offset_ = 0;
  pthread_t helper_[kMostThreads];
  unsigned helpers_ = 0;
};

unsigned cores() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

}  // namespace

std::unique_ptr<RangeComparison> compare_in_parallel(int fd, int other_fd, const RangePair* pairs, size_t count,
                                                     unsigned threads) {
  std::unique_ptr<ParallelComparison> comparison(new (std::nothrow) ParallelComparison(fd, other_fd));
  if (!comparison || !comparison->prepare(pairs, count)) return nullptr;
  comparison->start_helpers(threads > 0 ? threads : cores());
  return comparison;
}

std::unique_ptr<ComparisonAhead> ComparisonAhead::start(int fd, int other_fd, int64_t offset, int64_t other_offset,
                                                        int64_t range, size_t most) {
  struct stat theirs;
  if (range <= 0 || ::fstat(other_fd, &theirs) != 0) return nullptr;
  std::unique_ptr<ComparisonAhead> ahead(new (std::nothrow) ComparisonAhead);
  if (!ahead) return nullptr;
  ahead->other_ = ::fcntl(other_fd, F_DUPFD_CLOEXEC, 0);
  if (ahead->other_ < 0) return nullptr;
  ahead->fd_ = fd;
  ahead->other_device_ = theirs.st_dev;
  ahead->other_inode_ = theirs.st_ino;
  ahead->range_ = range;
  ahead->most_ = most;
  std::vector<RangePair> ranges;
  if (!ahead->lay_out(offset, other_offset, ranges)) return nullptr;
  ahead->comparison_ = compare_in_parallel(fd, ahead->other_, ranges.data(), ranges.size(), 0);
  if (!ahead->comparison_) return nullptr;
  ahead->ranges_ = std::move(ranges);
  return ahead;
}

bool ComparisonAhead::restart(int other_fd, int64_t offset, int64_t other_offset) {
  if (!same_other(other_fd)) return false;
  std::vector<RangePair> ranges;
  if (!lay_out(offset, other_offset, ranges) || !comparison_->retarget(ranges.data(), ranges.size())) {
    // Nothing the comparison holds any more.
    end_ = start_;
    return false;
  }
  // Moving the vector keeps its array where the comparison now reads it.
  ranges_ = std::move(ranges);
  return true;
}

bool ComparisonAhead::lay_out(int64_t offset, int64_t other_offset, std::vector<RangePair>& ranges) {
  struct stat mine, theirs;
  if (offset < 0 || other_offset < 0 || ::fstat(fd_, &mine) != 0 || ::fstat(other_, &theirs) != 0) return false;
  const int64_t left = std::min<int64_t>(mine.st_size - offset, theirs.st_size - other_offset);
  if (left <= 0) return false;
  const auto count = static_cast<size_t>(std::min<int64_t>((left + range_ - 1) / range_, static_cast<int64_t>(most_)));
  ranges.resize(count);
  for (size_t k = 0; k < count; ++k) {
    const int64_t at = offset + static_cast<int64_t>(k) * range_;
    ranges[k] = {at, at + other_offset - offset, std::min(range_, offset + left - at)};
  }
  start_ = offset;
  distance_ = other_offset - offset;
  end_ = ranges.back().offset + ranges.back().length;
  return true;
}

bool ComparisonAhead::same_other(int other_fd) const {
  // Another file may have taken the descriptor of the one compared.
  struct stat theirs;
  return ::fstat(other_fd, &theirs) == 0 && theirs.st_dev == other_device_ && theirs.st_ino == other_inode_;
}

ComparisonAhead::~ComparisonAhead() {
  comparison_.reset();
  if (other_ >= 0) ::close(other_);
}

bool ComparisonAhead::covers(int other_fd, int64_t offset, int64_t other_offset, int64_t length) const {
  return holds(offset, other_offset, length) && same_other(other_fd);
}

bool ComparisonAhead::holds(int64_t offset, int64_t other_offset, int64_t length) const {
  return other_offset - offset == distance_ && offset >= start_ && length <= end_ - offset;
}

bool ComparisonAhead::same(int64_t offset, int64_t length) {
  if (length <= 0 || offset < start_ || length > end_ - offset) return false;
  const auto first = static_cast<size_t>((offset - start_) / range_);
  const auto last = static_cast<size_t>((offset + length - 1 - start_) / range_);
  for (size_t k = first; k <= last; ++k) {
    if (comparison_->same(k)) continue;
    // A range that differs may do so outside the bytes asked about: the
    // slot beside a changed one.  Its part inside them is compared here.
    const RangePair& r = ranges_[k];
    const int64_t from = std::max(offset, r.offset);
    const int64_t to = std::min(offset + length, r.offset + r.length);
    if (from == r.offset && to == r.offset + r.length) return false;
    if (!comparison_->same_now(from, from + distance_, to - from)) return false;
  }
  return true;
}

}  // namespace platform
