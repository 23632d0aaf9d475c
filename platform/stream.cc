#include "platform/stream.h"

#include <algorithm>
#include <cstring>

namespace platform {

// ---------------------------------------------------------------------- Reader

const Status& Reader::fail(Status status) {
  if (status_.ok()) status_ = std::move(status);
  return status_;
}

const Status& Reader::open(FileSystem& files, const std::string& name) {
  close();
  name_ = name;
  status_ = Status();
  position_ = file_position_ = buffer_start_ = 0;
  buffer_length_ = 0;
  size_ = 0;
  enlarged_ = false;
  if (Status s = files.open_read(name, file_); !s.ok()) return fail(s);
  if (Status s = file_->size(size_); !s.ok()) return fail(s);
  buffer_.use_own(kStreamBlockSize);
  return status_;
}

void Reader::close() { file_.reset(); }

void Reader::enlarge() {
  // Once for each file: a host that had no larger block has none later.
  if (enlarged_) return;
  enlarged_ = true;
  size_t before = buffer_.size();
  if (file_ && file_->host_handle() >= 0) buffer_.enlarge();
  // The new buffer holds nothing yet.
  if (buffer_.size() != before) buffer_length_ = 0;
}

void Reader::expect_bulk() {
  if (status_.ok() && size_ > static_cast<int64_t>(buffer_.size())) enlarge();
}

bool Reader::in_buffer() const {
  return position_ >= buffer_start_ && position_ < buffer_start_ + static_cast<int64_t>(buffer_length_);
}

// Refills the buffer from the position.
const Status& Reader::read_at_position() {
  buffer_start_ = position_;
  buffer_length_ = 0;
  size_t n = 0;
  if (const Status& s = read_file(buffer_, 0, buffer_.size(), n); !s.ok()) return s;
  buffer_length_ = n;
  return status_;
}

// One read of the file from the position into `block` at `offset`; none
// at all is the end of the file.
const Status& Reader::read_file(StreamBlock& block, size_t offset, size_t n, size_t& got) {
  got = 0;
  if (file_position_ != position_) {
    if (Status s = file_->seek(position_); !s.ok()) return fail(s);
    file_position_ = position_;
  }
  if (Status s = block.read_from(*file_, name_, offset, n, got); !s.ok()) return fail(s);
  if (got == 0) return fail(Status::failure(Op::kRead, Code::kEndOfFile, name_));
  file_position_ += static_cast<int64_t>(got);
  return status_;
}

const Status& Reader::fill(size_t& offset, size_t& available) {
  offset = 0;
  available = 0;
  if (!status_.ok()) return status_;
  if (!in_buffer()) {
    // Not opened, or closed: a caller's slip, reported rather than followed.
    if (!file_) return fail(Status::failure(Op::kRead, Code::kFailure, name_));
    if (const Status& s = read_at_position(); !s.ok()) return s;
  }
  offset = static_cast<size_t>(position_ - buffer_start_);
  available = buffer_length_ - offset;
  return status_;
}

const Status& Reader::read_exact(void* out, size_t n) {
  read_up_to(out, n);
  return status_;
}

size_t Reader::read_up_to(void* out, size_t n) {
  // All of them in the buffer, as most records are: a DOS program pays
  // dozens of instructions for each turn of the loop below.
  if (n > 0 && status_.ok() && position_ >= buffer_start_ &&
      static_cast<uint64_t>(position_ - buffer_start_) + n <= buffer_length_) {
    buffer_.copy_out(static_cast<size_t>(position_ - buffer_start_), out, n);
    advance(n);
    return n;
  }
  auto* dst = static_cast<uint8_t*>(out);
  size_t got = 0;
  while (got < n) {
    size_t offset, available;
    if (!fill(offset, available).ok()) break;
    size_t take = std::min(available, n - got);
    buffer_.copy_out(offset, dst + got, take);
    advance(take);
    got += take;
  }
  return got;
}

const Status& Reader::copy_over(Writer& out, size_t offset, size_t n) {
  while (n > 0 && status_.ok()) {
    // Bytes the buffer holds are copied on, unless the host copies dearly;
    // others come straight from the file, and the buffer keeps what it
    // holds for the reads after.
    if (in_buffer()) {
      const size_t at = static_cast<size_t>(position_ - buffer_start_);
      const size_t buffered = buffer_length_ - at;
      if (buffered <= buffer_.copy_most() || n < buffer_.direct_bytes()) {
        const size_t take = std::min(buffered, n);
        StreamBlock::copy(buffer_, at, out.buffer_, offset, take);
        advance(take);
        offset += take;
        n -= take;
        continue;
      }
    }
    if (!file_) return fail(Status::failure(Op::kRead, Code::kFailure, name_));
    size_t got = 0;
    if (const Status& s = read_file(out.buffer_, offset, n, got); !s.ok()) return s;
    advance(got);
    offset += got;
    n -= got;
  }
  return status_;
}

const Status& Reader::read_table(FarTable& table, uint32_t at, size_t n) {
  while (n > 0) {
    size_t offset, available;
    if (!fill(offset, available).ok()) break;
    size_t take = std::min(available, n);
    buffer_.copy_to_table(offset, table, at, take);
    advance(take);
    at += static_cast<uint32_t>(take);
    n -= take;
  }
  return status_;
}

const Status& Reader::seek_to(int64_t position) {
  if (!status_.ok()) return status_;
  if (position < 0) return fail(Status::failure(Op::kSeek, Code::kFailure, name_));
  position_ = position;
  return status_;
}

const Status& Reader::skip(int64_t n) {
  if (!status_.ok()) return status_;
  if (n > size_ - position_) return fail(Status::failure(Op::kSeek, Code::kEndOfFile, name_));
  position_ += n;
  return status_;
}

// Reads bytes at the position straight into the free end of the buffer of
// `out`; `done` says how many.
const Status& Reader::read_into(Writer& out, int64_t n, int64_t& done) {
  done = 0;
  size_t space, room;
  if (const Status& s = out.room(space, room); !s.ok()) return s;
  const size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(room), n));
  size_t got = 0;
  if (const Status& s = read_file(out.buffer_, space, take, got); !s.ok()) return s;
  advance(got);
  done = static_cast<int64_t>(got);
  return out.added(got);
}

const Status& Reader::copy_to(Writer& out, int64_t n) {
  if (n >= static_cast<int64_t>(kStreamBlockSize)) enlarge();
  while (n > 0) {
    if (!status_.ok()) return status_;
    // A block or more goes from the file straight into the writer, which
    // still writes whole blocks; less goes through this reader's buffer,
    // whose one read serves the copies of many small slots.
    // So do bytes still buffered, where the host copies dearly.
    if (file_ && n >= static_cast<int64_t>(buffer_.direct_bytes()) &&
        (!in_buffer() ||
         static_cast<size_t>(buffer_start_ + static_cast<int64_t>(buffer_length_) - position_) > buffer_.copy_most())) {
      int64_t done = 0;
      if (const Status& s = read_into(out, n, done); !s.ok()) return s;
      n -= done;
      continue;
    }
    size_t offset, available;
    if (const Status& s = fill(offset, available); !s.ok()) return s;
    size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(available), n));
    if (const Status& s = out.write_block(buffer_, offset, take); !s.ok()) return s;
    position_ += static_cast<int64_t>(take);
    n -= static_cast<int64_t>(take);
  }
  return status_;
}

Comparison compare_streams(Reader& a, Reader& b, int64_t n) {
  if (n <= 0) return Comparison::kSame;
  // What the host has compared ahead is not read again.
  if (a.status_.ok() && b.status_.ok() && a.file_ && b.file_ &&
      a.file_->known_same(*b.file_, a.position_, b.position_, n)) {
    a.position_ += n;
    b.position_ += n;
    return Comparison::kSame;
  }
  if (n >= static_cast<int64_t>(kStreamBlockSize)) {
    a.enlarge();
    b.enlarge();
  }
  while (n > 0) {
    size_t oa, ob, na, nb;
    if (!a.fill(oa, na).ok() || !b.fill(ob, nb).ok()) return Comparison::kFailed;
    size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(std::min(na, nb)), n));
    const size_t alike = StreamBlock::alike(a.buffer_, oa, b.buffer_, ob, take);
    a.advance(alike);
    b.advance(alike);
    if (alike < take) return Comparison::kDifferent;
    n -= static_cast<int64_t>(take);
  }
  return Comparison::kSame;
}

// ---------------------------------------------------------------------- Writer

void Writer::abandon() {
  // Dropping the file closes it; the status stays as it was, so an earlier failure can still be
  // read.
  file_.reset();
  used_ = 0;
}

void Writer::attach(FilePtr file, const std::string& name) {
  file_ = std::move(file);
  name_ = name;
  used_ = 0;
  held_ = false;
  status_ = Status();
  // A host may take bigger writes better than the streams' block.
  size_t block = file_ && file_->write_block_size() > 0 ? file_->write_block_size() : kStreamBlockSize;
  buffer_.use_own(block);
}

const Status& Writer::fail(Status status) {
  if (status_.ok()) status_ = std::move(status);
  return status_;
}

const Status& Writer::write(const void* data, size_t n) {
  return take_in(nullptr, static_cast<const uint8_t*>(data), 0, n);
}

const Status& Writer::write_table(const FarTable& table, uint32_t at, size_t n) {
  if (!status_.ok()) return status_;
  if (!file_) return fail(Status::failure(Op::kWrite, Code::kFailure, name_));
  while (n > 0) {
    if (used_ == buffer_.size()) {
      if (const Status& s = flush(); !s.ok()) return s;
    }
    size_t take = std::min(n, buffer_.size() - used_);
    buffer_.copy_from_table(table, at, used_, take);
    used_ += take;
    at += static_cast<uint32_t>(take);
    n -= take;
    if (used_ == buffer_.size() && !grow() && !held_) {
      if (const Status& s = flush(); !s.ok()) return s;
    }
  }
  return status_;
}

const Status& Writer::write_block(const StreamBlock& from, size_t offset, size_t n) {
  return take_in(&from, nullptr, offset, n);
}

// The bytes from `offset` on of `from`, or of `data` in the program's own
// memory.
const Status& Writer::take_in(const StreamBlock* from, const uint8_t* data, size_t offset, size_t n) {
  if (!status_.ok()) return status_;
  // Not attached, or closed: a caller's slip, reported rather than kept in a
  // buffer that no file will see (or divided by, before attach sized it).
  if (!file_) return fail(Status::failure(Op::kWrite, Code::kFailure, name_));
  // Whole blocks only reach the file, at offsets that are multiples of the
  // block size, so the page cache never sees a write that splits a page.
  while (n > 0) {
    // A held buffer that is full goes out once more bytes come.
    if (used_ == buffer_.size()) {
      if (const Status& s = flush(); !s.ok()) return s;
    }
    if (used_ == 0 && n >= buffer_.size()) {
      size_t whole = n - n % buffer_.size();
      Status s = from ? from->write_to(*file_, name_, offset, whole) : file_->write(data + offset, whole);
      if (!s.ok()) return fail(s);
      offset += whole;
      n -= whole;
      continue;
    }
    size_t take = std::min(n, buffer_.size() - used_);
    if (from) {
      StreamBlock::copy(*from, offset, buffer_, used_, take);
    } else {
      buffer_.copy_in(used_, data + offset, take);
    }
    used_ += take;
    offset += take;
    n -= take;
    if (used_ == buffer_.size() && !grow() && !held_) {
      if (const Status& s = flush(); !s.ok()) return s;
    }
  }
  return status_;
}

const Status& Writer::hold(bool held) {
  held_ = held;
  if (!held && used_ == buffer_.size()) return flush();
  return status_;
}

const Status& Writer::room(size_t& offset, size_t& size) {
  offset = 0;
  size = 0;
  if (!status_.ok()) return status_;
  if (!file_) return fail(Status::failure(Op::kWrite, Code::kFailure, name_));
  if (used_ == buffer_.size()) {
    if (const Status& s = flush(); !s.ok()) return s;
  }
  // Bytes that a reader reads in are bulk bytes: a larger buffer takes them
  // in fewer calls.
  if (used_ == 0 && file_->host_handle() >= 0) buffer_.enlarge();
  offset = used_;
  size = buffer_.size() - used_;
  return status_;
}

const Status& Writer::added(size_t n) {
  used_ += std::min(n, buffer_.size() - used_);
  if (used_ == buffer_.size() && !held_) return flush();
  return status_;
}

// Bytes that fill the first block are bulk bytes coming: a larger block
// takes them in fewer calls, and these move into it rather than out.
bool Writer::grow() {
  if (file_->host_handle() < 0) return false;
  const size_t before = buffer_.size();
  buffer_.enlarge(used_);
  return buffer_.size() != before;
}

const Status& Writer::flush() {
  if (!status_.ok()) return status_;
  size_t n = used_;
  used_ = 0;
  if (n == 0) return status_;
  if (Status s = buffer_.write_to(*file_, name_, 0, n); !s.ok()) return fail(s);
  // A full block out: bulk bytes are coming, which a larger buffer takes in
  // fewer calls.
  if (n == buffer_.size() && file_->host_handle() >= 0) buffer_.enlarge();
  return status_;
}

const Status& Writer::seek_to(int64_t position) {
  if (const Status& s = flush(); !s.ok()) return s;
  if (!file_) return fail(Status::failure(Op::kSeek, Code::kFailure, name_));
  if (Status s = file_->seek(position); !s.ok()) return fail(s);
  return status_;
}

const Status& Writer::close() {
  if (!file_) return status_;
  if (status_.ok()) flush();
  Status closed = file_->close();
  file_.reset();
  if (!closed.ok()) fail(closed);
  return status_;
}

}  // namespace platform
