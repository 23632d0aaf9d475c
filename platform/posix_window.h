// A read-only window of a file mapped into memory, on POSIX.
//
// Reading a mapped page that the file no longer covers (another process cut
// the file short) raises SIGBUS, which would end the program without a word.
// Every window is therefore known to one SIGBUS handler, which puts zero
// pages over a window that faults this way and marks it lost: the access
// goes on, reads zeros, and the owner of the window learns from intact()
// that those bytes are gone, which the programs report as the file's
// unexpected end.  A fault at any other address goes to whatever handled
// SIGBUS before, or ends the program as it would have.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class MappedWindow {
 public:
  MappedWindow() = default;
  MappedWindow(const MappedWindow&) = delete;
  MappedWindow& operator=(const MappedWindow&) = delete;
  ~MappedWindow() { unmap(); }

  // Maps up to `length` bytes of descriptor `fd` from `offset` (a multiple
  // of the page size), no further than the file reaches now, in place of
  // the window mapped before: `mapped` is 0 from the file's end on.  False,
  // with no window left, when the host refuses.
  bool map(int fd, int64_t offset, size_t length, const uint8_t*& data, size_t& mapped);
  void unmap();
  // False once an access to the window faulted because the file shrank.
  bool intact() const;

 private:
  void* address_ = nullptr;
  size_t length_ = 0;
  int slot_ = -1;  // in the table the handler looks in
};

}  // namespace platform
