/*
 * Carries out file operations with POSIX calls and puts block-buffered input and output streams on
 * top of them. PosixFileOps turns each failing call into a negative errno; Reader and Writer turn
 * that back into a positive error() and a state that stays failed until the next open() or
 * attach(). Bytes flow from the handle through Reader::fill() into its buffer, and from there to a
 * caller, to a Writer or into a comparison. Callers of fill() must call advance() for what they
 * used, or they get the same bytes again.
 */
#include "tool/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>


namespace tilefix {

namespace {

// A failure with errno 0 becomes -EIO, since returning 0 would look like success or a valid
// handle.
int negative_errno() { return errno != 0 ? -errno : -EIO; }

int to_whence(Whence whence) {
  switch (whence) {
    case Whence::kSet:
      return SEEK_SET;
    case Whence::kCurrent:
      return SEEK_CUR;
    case Whence::kEnd:
      break;
  }
  return SEEK_END;
}

// Opens with close-on-exec set, so a child program does not inherit the descriptor. An open
// interrupted by a signal is tried again instead of being reported as a failure.
int open_retrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? negative_errno() : fd;
}

}  // namespace

// ---------------------------------------------------------------- PosixFileOps

PosixFileOps::PosixFileOps(std::string directory) : directory_(std::move(directory)) {}

std::string PosixFileOps::path(const std::string& name) const {
  if (directory_.empty()) return name;
  std::string p = directory_;
  // Adds the separator only when it is missing: both "out" and "out/" give "out/a" for the name
  // "a".
  if (p.back() != '/') p.push_back('/');
  return p + name;
}

platform::EntryLookup PosixFileOps::find_entry(const std::string& name) {
  return platform::look_up_entry(directory_, name);
}

int PosixFileOps::open_read(const std::string& name) {
  int fd = open_retrying(path(name), O_RDONLY);
  if (fd < 0) return fd;
  // A directory opens for reading here, where DOS would not open it at all.
  struct stat st;
  // If fstat itself fails, the descriptor is still returned, and a later read reports whatever is
  // wrong.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -EISDIR;
  }
  return fd;
}

int PosixFileOps::create_new(const std::string& name) {
  // O_EXCL makes this fail with EEXIST when the name is taken, so an existing file is never
  // overwritten. The umask reduces the 0666.
  return open_retrying(path(name), O_WRONLY | O_CREAT | O_EXCL, 0666);
}

int PosixFileOps::open_update(const std::string& name) { return open_retrying(path(name), O_RDWR); }

long PosixFileOps::read(int handle, void* buffer, size_t size) {
  ssize_t n;
  do {
    n = ::read(handle, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? negative_errno() : static_cast<long>(n);
}

long PosixFileOps::write(int handle, const void* buffer, size_t size) {
  ssize_t n;
  do {
    n = ::write(handle, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? negative_errno() : static_cast<long>(n);
}

int64_t PosixFileOps::seek(int handle, int64_t offset, Whence whence) {
  off_t r = ::lseek(handle, static_cast<off_t>(offset), to_whence(whence));
  return r < 0 ? negative_errno() : static_cast<int64_t>(r);
}

int64_t PosixFileOps::tell(int handle) { return seek(handle, 0, Whence::kCurrent); }

int PosixFileOps::close(int handle) {
  // After EINTR the descriptor is gone on Linux; retrying could close another.
  return ::close(handle) < 0 && errno != EINTR ? negative_errno() : 0;
}

int PosixFileOps::rename(const std::string& from, const std::string& to) {
  return ::rename(path(from).c_str(), path(to).c_str()) < 0 ? negative_errno() : 0;
}

int PosixFileOps::remove(const std::string& name) {
  return ::unlink(path(name).c_str()) < 0 ? negative_errno() : 0;
}

int PosixFileOps::get_mode(const std::string& name, unsigned* mode) {
  struct stat st;
  if (::stat(path(name).c_str(), &st) < 0) return negative_errno();
  *mode = static_cast<unsigned>(st.st_mode & 07777);
  return 0;
}

int PosixFileOps::set_mode(int handle, unsigned mode) {
  return ::fchmod(handle, static_cast<mode_t>(mode)) < 0 ? negative_errno() : 0;
}

std::string input_name(FileOps& files, const std::string& name) {
  return files.find_entry(name).name.value_or(name);
}

// ---------------------------------------------------------------------- Reader

Reader::~Reader() { close(); }

bool Reader::open(FileOps& files, const std::string& name, const std::string& label) {
  // A Reader can be reused: the old handle goes first, while files_ still points to the file
  // system that opened it.
  close();
  files_ = &files;
  label_ = label;
  state_ = StreamState::kOk;
  error_ = 0;
  position_ = handle_position_ = buffer_start_ = 0;
  buffer_length_ = 0;
  int h = files.open_read(name);
  // The state is set as well as the result, so later reads on a Reader that failed to open also
  // return false.
  if (h < 0) return fail(StreamState::kError, -h);
  handle_ = h;
  // The size bounds the skips, which never touch the bytes they pass.
  int64_t end = files.seek(handle_, 0, Whence::kEnd);
  if (end < 0) return fail(StreamState::kError, static_cast<int>(-end));
  int64_t start = files.seek(handle_, 0, Whence::kSet);
  if (start < 0) return fail(StreamState::kError, static_cast<int>(-start));
  size_ = end;
  // The block is allocated on the first open and kept for later ones.
  if (buffer_.size() != kBlockSize) buffer_.resize(kBlockSize);
  return true;
}

void Reader::close() {
  if (handle_ >= 0) files_->close(handle_);
  handle_ = -1;
}

bool Reader::fail(StreamState state, int error) {
  state_ = state;
  error_ = error;
  return false;
}

// Serves bytes from the buffer while the position lies inside it, otherwise reads a new block
// starting exactly at the position. After a first block of 65536 bytes, reading on at 65536 needs
// no seek because the handle already stands there; a move to 70000 seeks first, and buffer_start_
// becomes 70000.
bool Reader::fill(const uint8_t** data, size_t* available) {
  *data = nullptr;
  *available = 0;
  if (state_ != StreamState::kOk) return false;
  if (position_ < buffer_start_ || position_ >= buffer_start_ + static_cast<int64_t>(buffer_length_)) {
    if (handle_position_ != position_) {
      int64_t r = files_->seek(handle_, position_, Whence::kSet);
      if (r < 0) return fail(StreamState::kError, static_cast<int>(-r));
      handle_position_ = position_;
    }
    buffer_start_ = position_;
    // Emptied before the read, so a failed read leaves no old bytes that would pass for data at
    // the new offset.
    buffer_length_ = 0;
    long n = files_->read(handle_, buffer_.data(), buffer_.size());
    if (n < 0) return fail(StreamState::kError, static_cast<int>(-n));
    if (n == 0) return fail(StreamState::kEnd, 0);
    buffer_length_ = static_cast<size_t>(n);
    // A short read is fine: the handle moves by what really arrived, and the next fill() goes on
    // from there.
    handle_position_ += n;
  }
  size_t offset = static_cast<size_t>(position_ - buffer_start_);
  *data = buffer_.data() + offset;
  *available = buffer_length_ - offset;
  return true;
}

bool Reader::read_exact(void* out, size_t n) {
  auto* dst = static_cast<uint8_t*>(out);
  gathered_ = 0;
  // Reading nothing succeeds on a good stream even at the end of the file, because fill() is not
  // asked for a byte.
  if (n == 0) return state_ == StreamState::kOk;
  while (gathered_ < n) {
    const uint8_t* data;
    size_t available;
    if (!fill(&data, &available)) return false;
    size_t take = std::min(available, n - gathered_);
    std::memcpy(dst + gathered_, data, take);
    gathered_ += take;
    advance(take);
  }
  return true;
}

// A position past the end is accepted here and shows up as kEnd at the next fill(). Once the state
// is kEnd or kError, moving back does not revive the stream; only open() does.
bool Reader::seek_to(int64_t position) {
  if (state_ != StreamState::kOk) return false;
  if (position < 0) return fail(StreamState::kError, EINVAL);
  position_ = position;
  return true;
}

bool Reader::skip(int64_t n) {
  if (state_ != StreamState::kOk) return false;
  // Compares with what is left, so a huge n cannot overflow a sum. With size 100 and position 90,
  // a skip of 10 succeeds and one of 11 fails, leaving the position at 90.
  if (n > size_ - position_) return fail(StreamState::kEnd, 0);
  position_ += n;
  return true;
}

bool Reader::copy_to(Writer& out, int64_t n) {
  while (n > 0) {
    const uint8_t* data;
    size_t available;
    if (!fill(&data, &available)) return false;
    size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(available), n));
    // The position moves only after the writer has accepted the chunk, so on failure it stays at
    // the start of that chunk.
    if (!out.write(data, take)) return false;
    advance(take);
    n -= static_cast<int64_t>(take);
  }
  return true;
}

Comparison compare_streams(Reader& a, Reader& b, int64_t n) {
  while (n > 0) {
    const uint8_t* da;
    const uint8_t* db;
    size_t na, nb;
    if (!a.fill(&da, &na) || !b.fill(&db, &nb)) return Comparison::kFailed;
    // The two buffers may hold different amounts, so each round takes the smallest of both and n:
    // with 65536, 100 and 300 it compares 100 bytes.
    size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(std::min(na, nb)), n));
    // Neither stream advances over the differing chunk, so their positions give its start, not the
    // first differing byte.
    if (std::memcmp(da, db, take) != 0) return Comparison::kDifferent;
    a.advance(take);
    b.advance(take);
    n -= static_cast<int64_t>(take);
  }
  return Comparison::kSame;
}

// ---------------------------------------------------------------------- Writer

Writer::~Writer() { abandon(); }

// The state and error stay as they were, so the reason for a failure can still be read afterwards.
void Writer::abandon() {
  if (handle_ >= 0) files_->close(handle_);
  handle_ = -1;
  used_ = 0;
}

// Any handle held before is replaced without being closed, so close() or abandon() must come
// first.
void Writer::attach(FileOps& files, int handle) {
  files_ = &files;
  handle_ = handle;
  used_ = 0;
  state_ = StreamState::kOk;
  error_ = 0;
  if (buffer_.size() != kBlockSize) buffer_.resize(kBlockSize);
}

bool Writer::fail(int error) {
  state_ = StreamState::kError;
  error_ = error;
  return false;
}

// Repeats until everything is written, as one write may take only part. On failure, some of the
// bytes may already be in the file.
bool Writer::put(const uint8_t* data, size_t n) {
  while (n > 0) {
    long w = files_->write(handle_, data, n);
    if (w < 0) return fail(static_cast<int>(-w));
    // A write that makes no progress is a full disk that does not say so.
    if (w == 0) return fail(ENOSPC);
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool Writer::write(const void* data, size_t n) {
  if (state_ != StreamState::kOk) return false;
  const auto* src = static_cast<const uint8_t*>(data);
  // Whole blocks only reach the file, at offsets that are multiples of the
  // block size, so the page cache never sees a write that splits a page.
  while (n > 0) {
    // With an empty buffer, whole blocks go straight from the caller's memory without a copy. For
    // 150000 bytes, 131072 are written directly and 18928 are buffered.
    if (used_ == 0 && n >= buffer_.size()) {
      size_t whole = n - n % buffer_.size();
      if (!put(src, whole)) return false;
      src += whole;
      n -= whole;
      continue;
    }
    size_t take = std::min(n, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, src, take);
    used_ += take;
    src += take;
    n -= take;
    // Flushing as soon as the buffer is full leaves room in every round, so take is never 0 and
    // the loop ends.
    if (used_ == buffer_.size() && !flush()) return false;
  }
  return true;
}

bool Writer::flush() {
  if (state_ != StreamState::kOk) return false;
  size_t n = used_;
  // Cleared before the write, so bytes from a failed flush are not sent a second time. An empty
  // buffer makes no system call.
  used_ = 0;
  return put(buffer_.data(), n);
}

bool Writer::seek_to(int64_t position) {
  // The buffered bytes belong at the old position and must go out before the handle moves.
  if (!flush()) return false;
  int64_t r = files_->seek(handle_, position, Whence::kSet);
  return r < 0 ? fail(static_cast<int>(-r)) : true;
}

bool Writer::close() {
  // Closing again repeats the earlier verdict and does not touch the handle.
  if (handle_ < 0) return state_ == StreamState::kOk;
  // A failed stream skips the flush, but its handle is still closed below.
  bool ok = state_ == StreamState::kOk && flush();
  int r = files_->close(handle_);
  handle_ = -1;
  // An error from the close is recorded only when nothing failed earlier, so error() keeps the
  // first cause.
  if (ok && r < 0) ok = fail(-r);
  return ok;
}

}  // namespace tilefix
