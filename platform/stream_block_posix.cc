// The streams' blocks on hosts whose memory has room for any block: the
// program's own, always.
#include <algorithm>
#include <cstring>

#include "platform/stream.h"
#include "platform/stream_block.h"

namespace platform {

const size_t kStreamBlockSize = 64 * 1024;

StreamBlock::~StreamBlock() {
  release_large();
  delete[] own_;
}

// A block already of this size is kept, old bytes and all, so reopening at one size allocates
// nothing.
void StreamBlock::use_own(size_t size) {
  if (own_size_ != size) {
    delete[] own_;
    own_ = new uint8_t[size];
    own_size_ = size;
  }
  size_ = size;
}

// size_ stays as it was, which is how a caller can tell that no larger block came.
void StreamBlock::enlarge(size_t) {}

void StreamBlock::release_large() {}

// Follows the current block: 65,536 bytes for one of kStreamBlockSize, 0 before use_own has run.
size_t StreamBlock::direct_bytes() const { return size_; }

// No count exceeds this, so buffered bytes are always few enough to copy on.
size_t StreamBlock::copy_most() const { return SIZE_MAX; }

Status StreamBlock::read_from(File& file, const std::string&, size_t offset, size_t n, size_t& done) {
  return file.read(own_ + offset, n, done);
}

Status StreamBlock::write_to(File& file, const std::string&, size_t offset, size_t n) const {
  return file.write(own_ + offset, n);
}

// Nothing here checks bounds: offset + n must stay within size_, as in the other copies below.
void StreamBlock::copy_out(size_t offset, void* to, size_t n) const { std::memcpy(to, own_ + offset, n); }

void StreamBlock::copy_in(size_t offset, const void* from, size_t n) { std::memcpy(own_ + offset, from, n); }

void StreamBlock::copy_to_table(size_t offset, FarTable& table, uint32_t at, size_t n) const {
  std::memcpy(table.bytes_ + at, own_ + offset, n);
}

void StreamBlock::copy_from_table(const FarTable& table, uint32_t at, size_t offset, size_t n) {
  std::memcpy(own_ + offset, table.bytes_ + at, n);
}

// The two ranges must not overlap, even within one block, as memcpy requires.
void StreamBlock::copy(const StreamBlock& from, size_t from_offset, StreamBlock& to, size_t to_offset, size_t n) {
  std::memcpy(to.own_ + to_offset, from.own_ + from_offset, n);
}

// Gives the exact count, never fewer: for bytes 1 2 3 4 against 1 2 9 4 it returns 2.
size_t StreamBlock::alike(const StreamBlock& a, size_t a_offset, const StreamBlock& b, size_t b_offset, size_t n) {
  const uint8_t* from = a.own_ + a_offset;
  const uint8_t* with = b.own_ + b_offset;
  if (std::memcmp(from, with, n) == 0) return n;
  // Blocks that differ are few: the place of the difference is worth a
  // second look.
  return static_cast<size_t>(std::mismatch(from, from + n, with).first - from);
}

}  // namespace platform
