// The streams' blocks on DOS.  Each stream starts with a small block of the
// program's own 64 KiB segment (its near heap), and trades it, once it
// moves bulk bytes, for up to 63.5 KiB of DOS's memory outside the segment
// (function 48h), smaller when DOS has less left.  DOS reads into and writes
// from such a block itself: every call of DOS costs about as much as a
// block's bytes take (DOSBox charges a read or write 4 instructions a byte,
// and at least the rest of its time slice), so fewer, larger calls are
// most of the speed.  Bytes
// move between blocks, or between a block and the program's memory, with
// the 386's string instructions four at a time.  Every block is addressed
// as segment:offset, the segment's own ones too.
#include "dos/far_memory.h"
#include "dos/int21.h"
#include "platform/dos_error_map.h"
#include "platform/dos_memory.h"
#include "platform/stream.h"
#include "platform/stream_block.h"

namespace platform {

// An ART file of 256 tiles, as the game's are, starts with 16 bytes of
// header and 2,048 of tables: a block that holds them all reads them in one
// call, where each call costs as much as a few KiB of copying.
const size_t kStreamBlockSize = 16 + 256 * 8;

namespace {

// The larger blocks tried, largest first: 127 sectors, the most that one
// DOS call moves in whole sectors (a call moves less than 64 KiB), so that
// the copies' reads and writes keep to sector boundaries; a table of 32,767
// slots (512 KiB) may leave DOS less than that.  Only a block larger than the stream's own is
// taken; the installer's copies, which have none of their own, take 2 KiB
// at the least.
constexpr uint16_t kLargeSizes[] = {127 * 512, 32 * 1024, 16 * 1024, 8 * 1024, 2 * 1024};

struct Address {
  uint16_t segment;
  uint16_t offset;
};

Address address_of(const uint8_t* own, uint16_t large, size_t offset) {
  if (large != 0) return {large, static_cast<uint16_t>(offset)};
  return {dosrt::program_segment(), static_cast<uint16_t>(dosrt::near_offset(own) + offset)};
}

void far_copy(Address from, Address to, size_t n) {
  dosrt::far_copy(from.segment, from.offset, to.segment, to.offset, static_cast<uint32_t>(n));
}

// How many of `n` bytes are alike from the first on, four a step and then
// the last few.  A repeated compare costs DOSBox one step however far it
// goes, but the bytes before a difference would be compared again by every
// caller told only "different".
size_t far_alike(Address a, Address b, size_t n) {
  uint32_t si = a.offset, di = b.offset, words = static_cast<uint32_t>(n / 4);
  bool differ = false;
  // A count of 0 leaves the flags as they were: each step is skipped then.
  asm volatile(
      "pushw %%es\n\t"
      "movw %w[fs], %%fs\n\t"
      "movw %w[es], %%es\n\t"
      "cmpl %%eax, %%eax\n\t"  // ZF set: alike until a step says otherwise
      "jecxz 1f\n\t"
      "repe cmpsl %%es:(%%di), %%fs:(%%si)\n\t"
      "jne 2f\n"
      "1:\n\t"
      "movl %%eax, %%ecx\n\t"
      "jecxz 2f\n\t"
      "repe cmpsb %%es:(%%di), %%fs:(%%si)\n"
      "2:\n\t"
      "popw %%es"
      : "+S"(si), "+D"(di), "+c"(words), "=@ccne"(differ)
      : [fs] "r"(a.segment), [es] "r"(b.segment), "a"(static_cast<uint32_t>(n % 4))
      : "memory");
  // SI stops past the bytes compared, one past the unit that differs; of a
  // differing last few, the whole dword before them is counted out too.
  uint32_t alike = si - a.offset;
  if (differ) alike = (alike - 1) & ~3u;
  return alike;
}

// Function 3Fh or 40h on the file's DOS handle, at `at`.
bool transfer(uint16_t function, int handle, Address at, size_t n, uint16_t& done, uint16_t& error) {
  dosrt::Registers r = dosrt::registers_for(function);
  r.bx = static_cast<uint16_t>(handle);
  r.cx = static_cast<uint16_t>(n);
  r.ds = at.segment;
  r.dx = at.offset;
  if (!dosrt::int21(r)) {
    error = r.ax;
    return false;
  }
  done = r.ax;
  return true;
}

}  // namespace

// A DOS call costs about 0.5 ms in DOSBox at the players' speed, as much as
// copying 6 KiB four bytes a step.
size_t StreamBlock::direct_bytes() const { return 8 * 1024; }

// Copying a block four bytes a step takes DOSBox about 5 ms, ten seeks' time.
size_t StreamBlock::copy_most() const { return 4 * 1024; }

StreamBlock::~StreamBlock() {
  release_large();
  delete[] own_;
}

void StreamBlock::use_own(size_t size) {
  release_large();
  if (own_size_ != size) {
    delete[] own_;
    own_ = new uint8_t[size];
    own_size_ = size;
  }
  size_ = size;
}

void StreamBlock::enlarge(size_t keep) {
  if (large_ != 0) return;
  for (uint16_t size : kLargeSizes) {
    if (size <= size_) return;
    uint16_t segment = 0;
    if (dos_allocate(static_cast<uint16_t>(size / 16), segment) == 0) {
      if (keep > 0) far_copy(address_of(own_, 0, 0), {segment, 0}, keep < size_ ? keep : size_);
      large_ = segment;
      size_ = size;
      return;
    }
  }
}

void StreamBlock::release_large() {
  if (large_ == 0) return;
  dos_free(large_);
  large_ = 0;
  size_ = own_size_;
}

// Files without a DOS handle (a test's) have only blocks of the program's
// own: the streams enlarge no other.
Status StreamBlock::read_from(File& file, const std::string& name, size_t offset, size_t n, size_t& done) {
  int handle = file.host_handle();
  if (handle < 0) return file.read(own_ + offset, n, done);
  done = 0;
  uint16_t got = 0, error = 0;
  if (!transfer(0x3F00, handle, address_of(own_, large_, offset), n, got, error)) {
    return dos_failure(Op::kRead, name, error);
  }
  done = got;
  return Status();
}

Status StreamBlock::write_to(File& file, const std::string& name, size_t offset, size_t n) const {
  int handle = file.host_handle();
  if (handle < 0) return file.write(own_ + offset, n);
  // A write of 0 bytes would cut the file at the position.
  if (n == 0) return Status();
  uint16_t wrote = 0, error = 0;
  if (!transfer(0x4000, handle, address_of(own_, large_, offset), n, wrote, error)) {
    return dos_failure(Op::kWrite, name, error);
  }
  // DOS reports a full disk by writing less than asked.
  if (wrote < n) return Status::failure(Op::kWrite, Code::kNoSpace, name);
  return Status();
}

void StreamBlock::copy_out(size_t offset, void* to, size_t n) const {
  far_copy(address_of(own_, large_, offset),
           {dosrt::program_segment(), dosrt::near_offset(to)}, n);
}

void StreamBlock::copy_in(size_t offset, const void* from, size_t n) {
  far_copy({dosrt::program_segment(), dosrt::near_offset(from)}, address_of(own_, large_, offset), n);
}

// A table's byte `at` lies in the window of 64 KiB from its paragraph on.
Address table_address(uint16_t segment, uint32_t at) {
  return {static_cast<uint16_t>(segment + (at >> 4)), static_cast<uint16_t>(at & 15)};
}

void StreamBlock::copy_to_table(size_t offset, FarTable& table, uint32_t at, size_t n) const {
  far_copy(address_of(own_, large_, offset), table_address(table.segment_, at), n);
}

void StreamBlock::copy_from_table(const FarTable& table, uint32_t at, size_t offset, size_t n) {
  far_copy(table_address(table.segment_, at), address_of(own_, large_, offset), n);
}

void StreamBlock::copy(const StreamBlock& from, size_t from_offset, StreamBlock& to, size_t to_offset, size_t n) {
  far_copy(address_of(from.own_, from.large_, from_offset), address_of(to.own_, to.large_, to_offset), n);
}

size_t StreamBlock::alike(const StreamBlock& a, size_t a_offset, const StreamBlock& b, size_t b_offset, size_t n) {
  return far_alike(address_of(a.own_, a.large_, a_offset), address_of(b.own_, b.large_, b_offset), n);
}

}  // namespace platform
