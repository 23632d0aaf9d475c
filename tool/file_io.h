// Every file operation of the tool goes through FileOps, so that tests can
// swap the file system for one of their own (one that fails the Nth call, or
// one that has no room left).  Nothing in the tool opens a file any other way.
//
// Every operation reports failure by a negative errno value (-ENOENT, -ENOSPC,
// ...); handles are small non-negative integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/name_case.h"

namespace tilefix {

enum class Whence { kSet, kCurrent, kEnd };

class FileOps {
 public:
  virtual ~FileOps() = default;

  // The entry of the working directory that `name` means: the name itself
  // when it exists as spelled, else its first case variant in byte order.
  // Its error is set when the directory could not be listed, so that a case
  // variant may exist unseen.
  virtual platform::EntryLookup find_entry(const std::string& name) = 0;

  virtual int open_read(const std::string& name) = 0;
  // Creates a file that must not exist yet (for temporaries), writable.
  virtual int create_new(const std::string& name) = 0;
  // Opens an existing file for reading and writing, without truncating it.
  virtual int open_update(const std::string& name) = 0;

  // Bytes read (0 at the end of the file), or a negative errno.
  virtual long read(int handle, void* buffer, size_t size) = 0;
  // Bytes written (possibly fewer than asked), or a negative errno.
  virtual long write(int handle, const void* buffer, size_t size) = 0;
  // The new position, or a negative errno.
  virtual int64_t seek(int handle, int64_t offset, Whence whence) = 0;
  virtual int64_t tell(int handle) = 0;
  virtual int close(int handle) = 0;

  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& name) = 0;

  // Permission bits of an existing file, so that a replaced file keeps them.
  virtual int get_mode(const std::string& name, unsigned* mode) = 0;
  virtual int set_mode(int handle, unsigned mode) = 0;
};

// Passes every call on to another FileOps; a test double overrides the few
// calls that it wants to change.
class ForwardingFileOps : public FileOps {
 public:
  explicit ForwardingFileOps(FileOps& inner) : inner_(inner) {}
  platform::EntryLookup find_entry(const std::string& name) override { return inner_.find_entry(name); }
  int open_read(const std::string& name) override { return inner_.open_read(name); }
  int create_new(const std::string& name) override { return inner_.create_new(name); }
  int open_update(const std::string& name) override { return inner_.open_update(name); }
  long read(int h, void* b, size_t n) override { return inner_.read(h, b, n); }
  long write(int h, const void* b, size_t n) override { return inner_.write(h, b, n); }
  int64_t seek(int h, int64_t o, Whence w) override { return inner_.seek(h, o, w); }
  int64_t tell(int h) override { return inner_.tell(h); }
  int close(int h) override { return inner_.close(h); }
  int rename(const std::string& f, const std::string& t) override { return inner_.rename(f, t); }
  int remove(const std::string& name) override { return inner_.remove(name); }
  int get_mode(const std::string& name, unsigned* mode) override { return inner_.get_mode(name, mode); }
  int set_mode(int h, unsigned mode) override { return inner_.set_mode(h, mode); }

 protected:
  FileOps& inner_;
};

// The host's files, with names taken relative to `directory` ("" is the
// working directory, which is where the real program works).
class PosixFileOps : public FileOps {
 public:
  explicit PosixFileOps(std::string directory = "");
  platform::EntryLookup find_entry(const std::string& name) override;
  int open_read(const std::string& name) override;
  int create_new(const std::string& name) override;
  int open_update(const std::string& name) override;
  long read(int handle, void* buffer, size_t size) override;
  long write(int handle, const void* buffer, size_t size) override;
  int64_t seek(int handle, int64_t offset, Whence whence) override;
  int64_t tell(int handle) override;
  int close(int handle) override;
  int rename(const std::string& from, const std::string& to) override;
  int remove(const std::string& name) override;
  int get_mode(const std::string& name, unsigned* mode) override;
  int set_mode(int handle, unsigned mode) override;

 private:
  std::string path(const std::string& name) const;
  std::string directory_;
};

// The name under which an input opens: the entry that `name` means, or `name`
// as spelled when none was seen; a directory that cannot be listed may still
// open a file by its exact name.
std::string input_name(FileOps& files, const std::string& name);

// Block size of the buffered streams: pixel bytes move in blocks of this size.
constexpr size_t kBlockSize = 64 * 1024;

// How a stream stands after its last operation.
enum class StreamState { kOk, kEnd, kError };

// A buffered input stream over one file.  Seeks only move the position; the
// buffer is refilled when a read needs bytes outside it, so seeking back to
// the start of a slot that is still buffered costs no system call.
class Reader {
 public:
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader();

  // Opens `name` (the name as it exists) for reading.  `label` is the name
  // that messages quote.  Returns false with error() set when it fails.
  bool open(FileOps& files, const std::string& name, const std::string& label);
  void close();
  bool is_open() const { return handle_ >= 0; }

  // Reads exactly n bytes; false at the end of the file (state kEnd) or on
  // a read error (state kError).  On failure the bytes read so far are in
  // `out` and gathered() tells how many.
  bool read_exact(void* out, size_t n);
  size_t gathered() const { return gathered_; }

  // Moves the position; a skip past the end of the file fails with kEnd.
  bool seek_to(int64_t position);
  bool skip(int64_t n);
  int64_t tell() const { return position_; }
  int64_t size() const { return size_; }

  // Copies n bytes from this stream to `out`.  False when this stream fails
  // (its state tells how) or the writer does (its state tells how).
  bool copy_to(class Writer& out, int64_t n);

  StreamState state() const { return state_; }
  int error() const { return error_; }
  const std::string& label() const { return label_; }

  // The bytes at the position, refilling the buffer when needed; an empty
  // result means the end of the file or an error (see state()).
  bool fill(const uint8_t** data, size_t* available);
  void advance(size_t n) { position_ += static_cast<int64_t>(n); }

 private:
  bool fail(StreamState state, int error);

  FileOps* files_ = nullptr;
  int handle_ = -1;
  std::string label_;
  std::vector<uint8_t> buffer_;
  int64_t buffer_start_ = 0;  // file offset of buffer_[0]
  size_t buffer_length_ = 0;
  int64_t handle_position_ = 0;  // where the handle stands
  int64_t position_ = 0;         // where the stream stands
  int64_t size_ = 0;
  size_t gathered_ = 0;
  StreamState state_ = StreamState::kOk;
  int error_ = 0;
};

enum class Comparison { kSame, kDifferent, kFailed };

// Compares the next n bytes of both streams.  Both move by the bytes that
// were compared; on kFailed the state of the stream that failed tells why.
Comparison compare_streams(Reader& a, Reader& b, int64_t n);

// A buffered output stream over one file.  The first failure sticks: later
// writes do nothing, so nothing more goes through a failed stream.
class Writer {
 public:
  Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer();

  // Takes over an open handle.
  void attach(FileOps& files, int handle);
  bool write(const void* data, size_t n);
  bool flush();
  bool seek_to(int64_t position);
  // Flushes and closes; false when anything failed since attach().
  bool close();
  // Closes without writing out what is buffered, for output that is dropped.
  void abandon();
  bool is_open() const { return handle_ >= 0; }

  bool failed() const { return state_ != StreamState::kOk; }
  int error() const { return error_; }

 private:
  bool put(const uint8_t* data, size_t n);
  bool fail(int error);

  FileOps* files_ = nullptr;
  int handle_ = -1;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  StreamState state_ = StreamState::kOk;
  int error_ = 0;
};

}  // namespace tilefix
