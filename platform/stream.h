// Buffered streams over open files: a reader that seeks by moving its
// position only, and a writer that hands the file whole blocks.  Each owns
// its file and closes it when it is destroyed.  A stream's first failure
// sticks: later calls do nothing and report it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/stream_block.h"
#include "platform/status.h"

namespace platform {

// Block size of the streams: pixel bytes move in blocks of this size.  A DOS
// program starts with blocks inside its one 64 KiB segment, and takes larger
// ones outside it once it moves bulk bytes; each host's value is in its
// stream_block_*.cc.
extern const size_t kStreamBlockSize;

class Writer;

enum class Comparison { kSame, kDifferent, kFailed };

class Reader {
 public:
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Opens `name` for reading and learns its size, which bounds the skips.
  const Status& open(FileSystem& files, const std::string& name);
  void close();

  // Exactly n bytes, or kEndOfFile when the file ends first.
  const Status& read_exact(void* out, size_t n);
  // Up to n bytes, as many as the file still has: how many were read.  The
  // status says why fewer came.
  size_t read_up_to(void* out, size_t n);
  // Moves the position without touching the file; the buffer is refilled
  // when a read needs bytes outside it, so seeking back into what is still
  // buffered costs no call.
  const Status& seek_to(int64_t position);
  // Moves the position on by n bytes: kEndOfFile when that passes the end.
  const Status& skip(int64_t n);
  // Copies the next n bytes to `out`.  A failure of `out` is returned too
  // (its operation is kWrite) and sticks in the writer, not here.
  const Status& copy_to(Writer& out, int64_t n);
  // Copies the next n bytes over bytes that `out` holds, from its buffer's
  // `offset` on (see Writer::room): from this reader's buffer, or straight
  // from the file where copying them on would take longer.
  const Status& copy_over(Writer& out, size_t offset, size_t n);
  // The next n bytes into `table` from its byte `at` on (they lie inside
  // it): kEndOfFile when the file ends first.
  const Status& read_table(FarTable& table, uint32_t at, size_t n);
  // Bulk bytes will pass through this stream: where the file is larger
  // than the stream's first block, takes the larger one now, before the
  // first read, so that one read serves what many small ones would.
  void expect_bulk();

  int64_t tell() const { return position_; }
  int64_t size() const { return size_; }
  const Status& status() const { return status_; }

 private:
  friend Comparison compare_streams(Reader& a, Reader& b, int64_t n);

  const Status& fail(Status status);
  bool in_buffer() const;
  const Status& read_at_position();
  const Status& read_file(StreamBlock& block, size_t offset, size_t n, size_t& got);
  // The offset in the buffer of the byte at the position, and how many
  // follow it there, refilling the buffer when needed; on the end of the
  // file or a failure, `available` is 0 and the status says which.
  const Status& fill(size_t& offset, size_t& available);
  void advance(size_t n) { position_ += static_cast<int64_t>(n); }
  // Once bulk bytes move: a larger buffer, where the host has one to give.
  void enlarge();
  const Status& read_into(Writer& out, int64_t n, int64_t& done);

  FilePtr file_;
  std::string name_;
  StreamBlock buffer_;
  int64_t buffer_start_ = 0;  // file offset of buffer_[0]
  size_t buffer_length_ = 0;
  int64_t file_position_ = 0;  // where the file stands
  int64_t position_ = 0;       // where the stream stands
  int64_t size_ = 0;
  bool enlarged_ = false;
  Status status_;
};

// Compares the next n bytes of both streams; both move by the bytes that
// were compared.  On kFailed, the status of the stream that failed says why.
Comparison compare_streams(Reader& a, Reader& b, int64_t n);

class Writer {
 public:
  Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { abandon(); }

  // Takes over an open file; `name` is what failures name.
  void attach(FilePtr file, const std::string& name);
  const Status& write(const void* data, size_t n);
  // The n bytes of `table` from its byte `at` on (inside it).
  const Status& write_table(const FarTable& table, uint32_t at, size_t n);
  const Status& flush();
  // While held, a buffer that bytes fill stays in it until more bytes need
  // its room (or a flush), so that bytes just read in can still be replaced
  // (Reader::copy_over); letting go writes out a full buffer.
  const Status& hold(bool held);
  // The free end of the buffer: where the next bytes land in it and how
  // many it takes, writing out a full buffer first.
  const Status& room(size_t& offset, size_t& size);
  const Status& seek_to(int64_t position);
  // Writes out what is buffered and closes the file: the first failure
  // since attach(), if any.
  const Status& close();
  // Closes without writing out what is buffered, for output that is dropped.
  void abandon();

  bool failed() const { return !status_.ok(); }
  const Status& status() const { return status_; }

 private:
  friend class Reader;

  const Status& take_in(const StreamBlock* from, const uint8_t* data, size_t offset, size_t n);
  const Status& fail(Status status);
  // Bytes of a reader's buffer: written from there when they fill blocks of
  // their own, else copied into this buffer.
  const Status& write_block(const StreamBlock& from, size_t offset, size_t n);
  // Bytes that a reader read into the free end of the buffer (room())
  // straight from its file, counted in: they are copied once fewer on their
  // way.
  const Status& added(size_t n);
  // A full buffer of the program's own memory, traded for a larger one that
  // keeps its bytes, where the host has one: true when it grew.
  bool grow();

  FilePtr file_;
  std::string name_;
  StreamBlock buffer_;
  size_t used_ = 0;
  bool held_ = false;
  Status status_;
};

}  // namespace platform
