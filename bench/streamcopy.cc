// streamcopy SRC1 SRC2 [DST]: the yardstick for the tool's speed.  Reads
// both inputs to their ends in 64 KiB blocks, compares the blocks where both
// have bytes, and writes SRC2's bytes to DST: the least work a streaming
// make or apply over the same files could do.  Without DST it only reads
// and compares, which is the floor of a /make that reads its inputs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kBlock = 64 * 1024;

// Fills `buffer` as far as the file allows; 0 at the end, -1 on error.
ssize_t read_block(int fd, unsigned char* buffer) {
  size_t have = 0;
  while (have < kBlock) {
    const ssize_t got = read(fd, buffer + have, kBlock - have);
    if (got < 0) return -1;
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(have);
}

bool write_all(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, data, size);
    if (put <= 0) return false;
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: streamcopy SRC1 SRC2 [DST]\n", stderr);
    return 2;
  }
  const int a = open(argv[1], O_RDONLY);
  const int b = open(argv[2], O_RDONLY);
  const int out = argc == 4 ? open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644) : -2;
  if (a < 0 || b < 0 || out == -1) {
    std::perror("streamcopy: open");
    return 1;
  }
  static unsigned char block_a[kBlock], block_b[kBlock];
  size_t differing_blocks = 0;
  for (;;) {
    const ssize_t got_a = read_block(a, block_a);
    const ssize_t got_b = read_block(b, block_b);
    if (got_a < 0 || got_b < 0) {
      std::perror("streamcopy: read");
      return 1;
    }
    if (got_a == 0 && got_b == 0) break;
    const size_t common = static_cast<size_t>(got_a < got_b ? got_a : got_b);
    if (std::memcmp(block_a, block_b, common) != 0) ++differing_blocks;
    if (out >= 0 && !write_all(out, block_b, static_cast<size_t>(got_b))) {
      std::perror("streamcopy: write");
      return 1;
    }
  }
  if (out >= 0 && close(out) != 0) {
    std::perror("streamcopy: close");
    return 1;
  }
  close(a);
  close(b);
  std::printf("%zu differing blocks\n", differing_blocks);
  return 0;
}
