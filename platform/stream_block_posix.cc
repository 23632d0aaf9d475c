// The streams' blocks on hosts whose memory has room for any block: the
// program's own, always.
#include <cstring>

#include "platform/stream.h"
#include "platform/stream_block.h"

namespace platform {

const size_t kStreamBlockSize = 64 * 1024;

void StreamBlock::use_own(size_t size) {
  if (own_size_ != size) {
    own_.reset(new uint8_t[size]);
    own_size_ = size;
  }
  size_ = size;
}

void StreamBlock::enlarge() {}

void StreamBlock::release_large() {}

size_t StreamBlock::direct_bytes() const { return size_; }

size_t StreamBlock::copy_most() const { return SIZE_MAX; }

Status StreamBlock::read_from(File& file, const std::string&, size_t offset, size_t n, size_t& done) {
  return file.read(own_.get() + offset, n, done);
}

Status StreamBlock::write_to(File& file, const std::string&, size_t offset, size_t n) const {
  return file.write(own_.get() + offset, n);
}

void StreamBlock::copy_out(size_t offset, void* to, size_t n) const { std::memcpy(to, own_.get() + offset, n); }

void StreamBlock::copy_in(size_t offset, const void* from, size_t n) { std::memcpy(own_.get() + offset, from, n); }

void StreamBlock::copy(const StreamBlock& from, size_t from_offset, StreamBlock& to, size_t to_offset, size_t n) {
  std::memcpy(to.own_.get() + to_offset, from.own_.get() + from_offset, n);
}

bool StreamBlock::same(const StreamBlock& a, size_t a_offset, const StreamBlock& b, size_t b_offset, size_t n) {
  return std::memcmp(a.own_.get() + a_offset, b.own_.get() + b_offset, n) == 0;
}

}  // namespace platform
