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
#include "platform/status.h"

namespace platform {

// Block size of the streams: pixel bytes move in blocks of this size.  A DOS
// program keeps its buffers inside one 64 KiB segment.
#if defined(KIT_HOST_DOS)
inline constexpr size_t kStreamBlockSize = 4 * 1024;
#else
inline constexpr size_t kStreamBlockSize = 64 * 1024;
#endif

// Size of the windows of a mapped reader: big enough that mapping costs
// little beside the bytes, small enough that the pages it holds at once stay
// a small part of the program's memory.
inline constexpr size_t kMapWindowSize = 1024 * 1024;

class Writer;

// How a reader takes its file's bytes: through its buffer, or straight from
// the host's cache through windows of the file mapped into memory (where the
// host maps files; elsewhere through the buffer), which saves copying every
// byte once.  Either way, copies to a writer move inside the host where it
// can.
enum class ReadMode { kBuffered, kMapped };

class Reader {
 public:
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Opens `name` for reading and learns its size, which bounds the skips.
  Status open(FileSystem& files, const std::string& name, ReadMode mode = ReadMode::kBuffered);
  void close();

  // Exactly n bytes, or kEndOfFile when the file ends first.
  Status read_exact(void* out, size_t n);
  // Moves the position without touching the file; the buffer is refilled
  // when a read needs bytes outside it, so seeking back into what is still
  // buffered costs no call.
  Status seek_to(int64_t position);
  // Moves the position on by n bytes: kEndOfFile when that passes the end.
  Status skip(int64_t n);
  // Copies the next n bytes to `out`.  A failure of `out` is returned too
  // (its operation is kWrite) and sticks in the writer, not here.
  Status copy_to(Writer& out, int64_t n);

  int64_t tell() const { return position_; }
  int64_t size() const { return size_; }
  const Status& status() const { return status_; }

  // The bytes at the position, refilling the buffer (or mapping the next
  // window) when needed; on the end of the file or a failure, `available` is
  // 0 and the status says which.
  Status fill(const uint8_t** data, size_t* available);
  // Moves past bytes taken from fill(); it fails with kEndOfFile when they
  // came from a window that the file shrank under, since they were zeros.
  void advance(size_t n);
  // The same check for bytes taken from fill() without moving past them.
  Status confirm_window();

 private:
  Status fail(Status status);
  bool in_window() const;
  bool in_buffer() const;
  bool map_at_position();
  Status read_at_position();
  Status fill_from_buffer(const uint8_t** data, size_t* available);
  Status transfer_to(Writer& out, int64_t n, bool& moved);

  FilePtr file_;
  std::string name_;
  std::vector<uint8_t> buffer_;
  int64_t buffer_start_ = 0;  // file offset of buffer_[0]
  size_t buffer_length_ = 0;
  bool mapping_ = false;       // windows asked for, and not refused yet
  bool transferring_ = true;   // copies move inside the host, until it refuses
  const uint8_t* window_ = nullptr;
  int64_t window_start_ = 0;   // file offset of window_[0]
  size_t window_length_ = 0;
  int64_t file_position_ = 0;  // where the file stands
  int64_t position_ = 0;       // where the stream stands
  int64_t size_ = 0;
  Status status_;
};

enum class Comparison { kSame, kDifferent, kFailed };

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
  Status write(const void* data, size_t n);
  Status flush();
  // Whether take_from() can move bytes of `in` into this writer's file.
  bool can_take_from(File& in);
  // Writes out what is buffered, then moves up to n bytes from the position
  // of `in` to the end of this file inside the host: `moved` says how many,
  // 0 at the end of `in`; `refused` is set when the host did not move them
  // (nothing moved), and the caller writes them instead.  A failure of the
  // writing out sticks in the writer and is returned.
  Status take_from(File& in, size_t n, size_t& moved, bool& refused);
  Status seek_to(int64_t position);
  // Writes out what is buffered and closes the file: the first failure
  // since attach(), if any.
  Status close();
  // Closes without writing out what is buffered, for output that is dropped.
  void abandon();

  bool failed() const { return !status_.ok(); }
  const Status& status() const { return status_; }

 private:
  Status put(const uint8_t* data, size_t n);
  Status fail(Status status);

  FilePtr file_;
  std::string name_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  Status status_;
};

}  // namespace platform
