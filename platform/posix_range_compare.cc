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
  ParallelComparison(int fd, int other_fd, const RangePair* pairs, size_t count)
      : fd_(fd), other_fd_(other_fd), pairs_(pairs), count_(count) {}

  ~ParallelComparison() override {
    pthread_mutex_lock(&lock_);
    stopped_ = true;
    pthread_mutex_unlock(&lock_);
    for (unsigned i = 0; i < helpers_; ++i) pthread_join(helper_[i], nullptr);
    pthread_cond_destroy(&settled_);
    pthread_cond_destroy(&go_);
    pthread_mutex_destroy(&lock_);
  }

  bool prepare() {
    state_.reset(new (std::nothrow) PairState[count_]);
    buffers_.reset(new (std::nothrow) uint8_t[kMostThreads * 2 * kPiece]);
    if (!state_ || !buffers_) return false;
    for (size_t i = 0; i < count_; ++i) {
      const int64_t length = pairs_[i].length;
      state_[i].same.store(length >= 0);
      state_[i].pieces_left.store(
          length > 0 ? (length + static_cast<int64_t>(kPiece) - 1) / static_cast<int64_t>(kPiece) : 0);
      bytes_ += std::max<int64_t>(length, 0);
    }
    return true;
  }

  // Helpers for all but the calling thread's share, and none for less than
  // a few pieces each.  They take no signals: the program's handlers run in
  // its own thread, as they always have.
  void start_helpers(unsigned threads) {
    const auto wanted = static_cast<unsigned>(
        std::clamp<int64_t>(bytes_ / static_cast<int64_t>(4 * kPiece), 1, std::clamp(threads, 1u, kMostThreads)));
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

  bool same(size_t i) override {
    if (i >= count_) return false;
    uint8_t* buffers = buffers_.get();
    // Compare what nobody has taken yet; once the rest is all being
    // compared by the helpers, wait for them: for a piece's time in a spin,
    // since going to sleep and waking took longer than most waits, and
    // asleep after that (a helper may have lost its core).
    Piece piece;
    while (!settled(i) && take(piece)) {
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

 private:
  // Written by any thread.
  struct PairState {
    std::atomic<bool> same{true};
    std::atomic<int64_t> pieces_left{0};  // taken or not, still to be compared
  };
  struct Piece {
    size_t pair;
    int64_t offset;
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
    while (take(piece)) {
      compare(piece, buffers);
      finish(piece);
    }
  }

  bool settled(size_t i) const { return !state_[i].same.load() || state_[i].pieces_left.load() == 0; }

  // The next piece of a pair still thought the same; false when none is
  // left or the comparison stops.
  bool take(Piece& piece) {
    pthread_mutex_lock(&lock_);
    while (!stopped_ && next_pair_ < count_ &&
           (next_offset_ >= pairs_[next_pair_].length || !state_[next_pair_].same.load())) {
      ++next_pair_;
      next_offset_ = 0;
    }
    const bool found = !stopped_ && next_pair_ < count_;
    if (found) {
      piece.pair = next_pair_;
      piece.offset = next_offset_;
      piece.length = static_cast<size_t>(
          std::min<int64_t>(static_cast<int64_t>(kPiece), pairs_[next_pair_].length - next_offset_));
      next_offset_ += static_cast<int64_t>(piece.length);
    }
    pthread_mutex_unlock(&lock_);
    return found;
  }

  // Outside the lock.
  void compare(Piece& piece, uint8_t* buffers) const {
    const RangePair& p = pairs_[piece.pair];
    uint8_t* mine = buffers;
    uint8_t* theirs = buffers + kPiece;
    piece.same = read_whole(fd_, mine, piece.length, p.offset + piece.offset) &&
                 read_whole(other_fd_, theirs, piece.length, p.other_offset + piece.offset) &&
                 std::memcmp(mine, theirs, piece.length) == 0;
  }

  // Wakes a caller asleep in same(), under the lock so that it cannot miss
  // the news between its last look and its sleep.
  void finish(const Piece& piece) {
    PairState& state = state_[piece.pair];
    if (!piece.same) state.same.store(false);
    if (state.pieces_left.fetch_sub(1) == 1 || !piece.same) {
      pthread_mutex_lock(&lock_);
      pthread_cond_broadcast(&settled_);
      pthread_mutex_unlock(&lock_);
    }
  }

  const int fd_;
  const int other_fd_;
  const RangePair* const pairs_;
  const size_t count_;
  int64_t bytes_ = 0;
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
  std::unique_ptr<ParallelComparison> comparison(new (std::nothrow) ParallelComparison(fd, other_fd, pairs, count));
  if (!comparison || !comparison->prepare()) return nullptr;
  comparison->start_helpers(threads > 0 ? threads : cores());
  return comparison;
}

std::unique_ptr<ComparisonAhead> ComparisonAhead::start(int fd, int other_fd, int64_t offset, int64_t other_offset,
                                                        int64_t range, size_t most) {
  struct stat mine, theirs;
  if (offset < 0 || other_offset < 0 || range <= 0 || ::fstat(fd, &mine) != 0 || ::fstat(other_fd, &theirs) != 0) {
    return nullptr;
  }
  const int64_t left = std::min<int64_t>(mine.st_size - offset, theirs.st_size - other_offset);
  if (left <= 0) return nullptr;
  std::unique_ptr<ComparisonAhead> ahead(new (std::nothrow) ComparisonAhead);
  if (!ahead) return nullptr;
  ahead->other_ = ::fcntl(other_fd, F_DUPFD_CLOEXEC, 0);
  if (ahead->other_ < 0) return nullptr;
  ahead->other_device_ = theirs.st_dev;
  ahead->other_inode_ = theirs.st_ino;
  ahead->start_ = offset;
  ahead->distance_ = other_offset - offset;
  ahead->range_ = range;
  const auto count = static_cast<size_t>(std::min<int64_t>((left + range - 1) / range, static_cast<int64_t>(most)));
  ahead->ranges_.resize(count);
  for (size_t k = 0; k < count; ++k) {
    const int64_t at = offset + static_cast<int64_t>(k) * range;
    ahead->ranges_[k] = {at, at + ahead->distance_, std::min(range, offset + left - at)};
  }
  ahead->end_ = ahead->ranges_.back().offset + ahead->ranges_.back().length;
  ahead->comparison_ = compare_in_parallel(fd, ahead->other_, ahead->ranges_.data(), count);
  if (!ahead->comparison_) return nullptr;
  return ahead;
}

ComparisonAhead::~ComparisonAhead() {
  comparison_.reset();
  if (other_ >= 0) ::close(other_);
}

bool ComparisonAhead::covers(int other_fd, int64_t offset, int64_t other_offset, int64_t length) const {
  if (other_offset - offset != distance_ || offset < start_ || length > end_ - offset) return false;
  // Another file may have taken the descriptor of the one compared.
  struct stat theirs;
  return ::fstat(other_fd, &theirs) == 0 && theirs.st_dev == other_device_ && theirs.st_ino == other_inode_;
}

bool ComparisonAhead::same(int64_t offset, int64_t length) {
  if (length <= 0 || offset < start_ || length > end_ - offset) return false;
  const auto first = static_cast<size_t>((offset - start_) / range_);
  const auto last = static_cast<size_t>((offset + length - 1 - start_) / range_);
  for (size_t k = first; k <= last; ++k) {
    if (!comparison_->same(k)) return false;
  }
  return true;
}

}  // namespace platform
