#include "platform/stream.h"

#include <algorithm>
#include <cstring>

namespace platform {

// ---------------------------------------------------------------------- Reader

Status Reader::fail(Status status) {
  if (status_.ok()) status_ = std::move(status);
  return status_;
}

Status Reader::open(FileSystem& files, const std::string& name, ReadMode mode) {
  close();
  name_ = name;
  status_ = Status();
  position_ = file_position_ = buffer_start_ = 0;
  buffer_length_ = 0;
  size_ = 0;
  mapping_ = mode == ReadMode::kMapped;
  if (Status s = files.open_read(name, file_); !s.ok()) return fail(s);
  if (Status s = file_->size(size_); !s.ok()) return fail(s);
  // A mapped reader needs its buffer only where the host maps no files.
  if (!mapping_ && buffer_.size() != kStreamBlockSize) buffer_.resize(kStreamBlockSize);
  return status_;
}

void Reader::close() {
  window_ = nullptr;
  window_length_ = 0;
  file_.reset();
}

bool Reader::in_window() const {
  return window_ && position_ >= window_start_ && position_ < window_start_ + static_cast<int64_t>(window_length_);
}

bool Reader::in_buffer() const {
  return position_ >= buffer_start_ && position_ < buffer_start_ + static_cast<int64_t>(buffer_length_);
}

// Maps the window around the position; false when that leaves the position
// outside every window (the host maps no files, or the file ends before the
// position), and the buffer is to be filled instead.
bool Reader::map_at_position() {
  if (!mapping_) return false;
  int64_t start = position_ - position_ % static_cast<int64_t>(kMapWindowSize);
  size_t mapped = 0;
  if (!file_->map_window(start, kMapWindowSize, window_, mapped)) {
    mapping_ = false;
    window_ = nullptr;
    window_length_ = 0;
    return false;
  }
  window_start_ = start;
  window_length_ = mapped;
  return in_window();
}

// Refills the buffer from the position.
Status Reader::read_at_position() {
  if (file_position_ != position_) {
    if (Status s = file_->seek(position_); !s.ok()) return fail(s);
    file_position_ = position_;
  }
  if (buffer_.size() != kStreamBlockSize) buffer_.resize(kStreamBlockSize);
  buffer_start_ = position_;
  buffer_length_ = 0;
  size_t n = 0;
  if (Status s = file_->read(buffer_.data(), buffer_.size(), n); !s.ok()) return fail(s);
  if (n == 0) return fail(Status::failure(Op::kRead, Code::kEndOfFile, name_));
  buffer_length_ = n;
  file_position_ += static_cast<int64_t>(n);
  return status_;
}

Status Reader::fill(const uint8_t** data, size_t* available) {
  *data = nullptr;
  *available = 0;
  if (!status_.ok()) return status_;
  if (kStreamShortcuts && (in_window() || (!in_buffer() && file_ && map_at_position()))) {
    size_t offset = static_cast<size_t>(position_ - window_start_);
    *data = window_ + offset;
    *available = window_length_ - offset;
    return status_;
  }
  return fill_from_buffer(data, available);
}

// The bytes at the position from the buffer, never from a window.
Status Reader::fill_from_buffer(const uint8_t** data, size_t* available) {
  *data = nullptr;
  *available = 0;
  if (!status_.ok()) return status_;
  if (!in_buffer()) {
    // Not opened, or closed: a caller's slip, reported rather than followed.
    if (!file_) return fail(Status::failure(Op::kRead, Code::kFailure, name_));
    if (Status s = read_at_position(); !s.ok()) return s;
  }
  size_t offset = static_cast<size_t>(position_ - buffer_start_);
  *data = buffer_.data() + offset;
  *available = buffer_length_ - offset;
  return status_;
}

void Reader::advance(size_t n) {
  position_ += static_cast<int64_t>(n);
  if (kStreamShortcuts && window_) confirm_window();
}

// Bytes read from a window that the file shrank under were zeros that the
// host put in place of the bytes gone: the file ended before them.
Status Reader::confirm_window() {
  if (!window_ || file_->window_intact()) return status_;
  window_ = nullptr;
  window_length_ = 0;
  mapping_ = false;
  return fail(Status::failure(Op::kRead, Code::kEndOfFile, name_));
}

Status Reader::read_exact(void* out, size_t n) {
  read_up_to(out, n);
  return status_;
}

size_t Reader::read_up_to(void* out, size_t n) {
  auto* dst = static_cast<uint8_t*>(out);
  size_t got = 0;
  while (got < n) {
    const uint8_t* data;
    size_t available;
    if (!fill(&data, &available).ok()) break;
    size_t take = std::min(available, n - got);
    std::memcpy(dst + got, data, take);
    advance(take);
    if (!status_.ok()) break;
    got += take;
  }
  return got;
}

Status Reader::seek_to(int64_t position) {
  if (!status_.ok()) return status_;
  if (position < 0) return fail(Status::failure(Op::kSeek, Code::kFailure, name_));
  position_ = position;
  return status_;
}

Status Reader::skip(int64_t n) {
  if (!status_.ok()) return status_;
  if (n > size_ - position_) return fail(Status::failure(Op::kSeek, Code::kEndOfFile, name_));
  position_ += n;
  return status_;
}

// Reads bytes at the position straight into the free end of the buffer of
// `out`; `done` says how many.
Status Reader::read_into(Writer& out, int64_t n, int64_t& done) {
  done = 0;
  if (file_position_ != position_) {
    if (Status s = file_->seek(position_); !s.ok()) return fail(s);
    file_position_ = position_;
  }
  uint8_t* space;
  size_t room;
  if (Status s = out.room(space, room); !s.ok()) return s;
  size_t got = 0;
  if (Status s = file_->read(space, static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(room), n)), got);
      !s.ok()) {
    return fail(s);
  }
  if (got == 0) return fail(Status::failure(Op::kRead, Code::kEndOfFile, name_));
  file_position_ += static_cast<int64_t>(got);
  position_ += static_cast<int64_t>(got);
  done = static_cast<int64_t>(got);
  return out.commit(got);
}

Status Reader::copy_to(Writer& out, int64_t n) {
  while (n > 0) {
    if (!status_.ok()) return status_;
    // A block or more goes from the file straight into the writer, which
    // still writes whole blocks; less goes through this reader's buffer,
    // whose one read serves the copies of many small slots.
    if (kStreamShortcuts && !in_buffer() && file_ && n >= static_cast<int64_t>(kStreamBlockSize)) {
      int64_t done = 0;
      if (Status s = read_into(out, n, done); !s.ok()) return s;
      n -= done;
      continue;
    }
    // The buffer, and never a window: a write from a window that the file
    // shrank under would fail as the output's fault.
    const uint8_t* data;
    size_t available;
    if (Status s = fill_from_buffer(&data, &available); !s.ok()) return s;
    size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(available), n));
    if (Status s = out.write(data, take); !s.ok()) return s;
    position_ += static_cast<int64_t>(take);
    n -= static_cast<int64_t>(take);
  }
  return status_;
}

Comparison compare_streams(Reader& a, Reader& b, int64_t n) {
  while (n > 0) {
    const uint8_t* da;
    const uint8_t* db;
    size_t na, nb;
    if (!a.fill(&da, &na).ok() || !b.fill(&db, &nb).ok()) return Comparison::kFailed;
    size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(std::min(na, nb)), n));
    if (std::memcmp(da, db, take) != 0) {
      // Zeros in place of bytes gone are no difference.
      if (kStreamShortcuts && (!a.confirm_window().ok() || !b.confirm_window().ok())) return Comparison::kFailed;
      return Comparison::kDifferent;
    }
    a.advance(take);
    b.advance(take);
    // Zeros in place of bytes gone compare alike; moving past them tells.
    if (!a.status().ok() || !b.status().ok()) return Comparison::kFailed;
    n -= static_cast<int64_t>(take);
  }
  return Comparison::kSame;
}

// ---------------------------------------------------------------------- Writer

void Writer::abandon() {
  file_.reset();
  used_ = 0;
}

void Writer::attach(FilePtr file, const std::string& name) {
  file_ = std::move(file);
  name_ = name;
  used_ = 0;
  status_ = Status();
  // A host may take bigger writes better than the streams' block.
  size_t block = file_ && file_->write_block_size() > 0 ? file_->write_block_size() : kStreamBlockSize;
  if (buffer_.size() != block) buffer_.resize(block);
}

Status Writer::fail(Status status) {
  if (status_.ok()) status_ = std::move(status);
  return status_;
}

Status Writer::put(const uint8_t* data, size_t n) {
  if (n == 0) return status_;
  if (Status s = file_->write(data, n); !s.ok()) return fail(s);
  return status_;
}

Status Writer::write(const void* data, size_t n) {
  if (!status_.ok()) return status_;
  // Not attached, or closed: a caller's slip, reported rather than kept in a
  // buffer that no file will see (or divided by, before attach sized it).
  if (!file_) return fail(Status::failure(Op::kWrite, Code::kFailure, name_));
  const auto* src = static_cast<const uint8_t*>(data);
  // Whole blocks only reach the file, at offsets that are multiples of the
  // block size, so the page cache never sees a write that splits a page.
  while (n > 0) {
    if (used_ == 0 && n >= buffer_.size()) {
      size_t whole = n - n % buffer_.size();
      if (Status s = put(src, whole); !s.ok()) return s;
      src += whole;
      n -= whole;
      continue;
    }
    size_t take = std::min(n, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, src, take);
    used_ += take;
    src += take;
    n -= take;
    if (used_ == buffer_.size()) {
      if (Status s = flush(); !s.ok()) return s;
    }
  }
  return status_;
}

Status Writer::room(uint8_t*& space, size_t& size) {
  space = nullptr;
  size = 0;
  if (!status_.ok()) return status_;
  if (!file_) return fail(Status::failure(Op::kWrite, Code::kFailure, name_));
  if (used_ == buffer_.size()) {
    if (Status s = flush(); !s.ok()) return s;
  }
  space = buffer_.data() + used_;
  size = buffer_.size() - used_;
  return status_;
}

Status Writer::commit(size_t n) {
  used_ += std::min(n, buffer_.size() - used_);
  if (used_ == buffer_.size()) return flush();
  return status_;
}

Status Writer::flush() {
  if (!status_.ok()) return status_;
  size_t n = used_;
  used_ = 0;
  return put(buffer_.data(), n);
}

Status Writer::seek_to(int64_t position) {
  if (Status s = flush(); !s.ok()) return s;
  if (!file_) return fail(Status::failure(Op::kSeek, Code::kFailure, name_));
  if (Status s = file_->seek(position); !s.ok()) return fail(s);
  return status_;
}

Status Writer::close() {
  if (!file_) return status_;
  if (status_.ok()) flush();
  Status closed = file_->close();
  file_.reset();
  if (!closed.ok()) fail(closed);
  return status_;
}

}  // namespace platform
