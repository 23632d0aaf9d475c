// The buffer of a stream: where its bytes wait between the file and the
// caller.  Every host has a block of the program's own memory; a DOS
// program, whose own memory is one 64 KiB segment, may also have a larger
// one outside it, which DOS reads into and writes from directly.  The
// streams move bytes in and out of a block only through these calls, so
// each host keeps its own kind (stream_block_posix.cc, stream_block_dos.cc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <memory>

#include "platform/far_table.h"
#include "platform/file_system.h"
#include "platform/status.h"

namespace platform {

class StreamBlock {
 public:
  StreamBlock() = default;
  StreamBlock(const StreamBlock&) = delete;
  StreamBlock& operator=(const StreamBlock&) = delete;
  ~StreamBlock();

  // A block of the program's own memory of `size` bytes (its contents are
  // not kept), in place of the larger block if the stream had one.
  void use_own(size_t size);
  // Trades the block for a larger one where the host has the memory,
  // keeping its first `keep` bytes (the rest of its contents are not kept).
  // Only for a stream over a file with a host handle (File::host_handle),
  // through which the host moves the bytes.  Called once a stream moves bulk
  // bytes, after the run's tables took their memory: a host that has none
  // left keeps the block as it is.
  void enlarge(size_t keep = 0);
  size_t size() const { return size_; }
  // The least a reader copies from its file straight into a writer's block
  // rather than through its own: on most hosts a block, on DOS less, as
  // every call costs about as much as copying a few KiB.
  size_t direct_bytes() const;
  // The most bytes buffered in a reader's block that it copies on to a
  // writer's rather than reading them again straight into that: on most
  // hosts any, on DOS few, as its copies cost about what its reads do.
  size_t copy_most() const;

  // Up to `n` bytes of `file` at its position into the block at `offset`;
  // `done` is 0 at the end of the file.  `name` is what failures name.
  Status read_from(File& file, const std::string& name, size_t offset, size_t n, size_t& done);
  // All of `n` bytes of the block at `offset` to `file`; a disk that takes
  // no more is kNoSpace.
  Status write_to(File& file, const std::string& name, size_t offset, size_t n) const;
  void copy_out(size_t offset, void* to, size_t n) const;
  void copy_in(size_t offset, const void* from, size_t n);
  // `n` bytes between the block at `offset` and a table at its byte `at`,
  // inside it: one move, where one through the program's own memory would
  // be two.
  void copy_to_table(size_t offset, FarTable& table, uint32_t at, size_t n) const;
  void copy_from_table(const FarTable& table, uint32_t at, size_t offset, size_t n);
  // `n` bytes from `from` at `from_offset` to `to` at `to_offset`.
  static void copy(const StreamBlock& from, size_t from_offset, StreamBlock& to, size_t to_offset, size_t n);
  // How many of `n` bytes at the offsets are alike from the first on: `n`
  // when all are, else the bytes before the first that differs or up to 3
  // fewer (a host may compare 4 bytes a step).
  static size_t alike(const StreamBlock& a, size_t a_offset, const StreamBlock& b, size_t b_offset, size_t n);

 private:
  void release_large();

  // The block of the program's own memory, of own_size_ bytes; not zeroed,
  // as every byte read from it was written first.
  uint8_t* own_ = nullptr;
  size_t own_size_ = 0;
  // The larger block outside the program's memory, where there is one: the
  // host's number for it (on DOS its segment), 0 when none; hosts with no
  // such memory never set it.
  [[maybe_unused]] uint16_t large_ = 0;
  size_t size_ = 0;
};

}  // namespace platform
