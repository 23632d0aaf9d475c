#include "installer/copy_file.h"

#include <memory>

#include "installer/installer_exit.h"
#include "platform/dos_error.h"

namespace {

// The place that the run-time error report gives for each fatal check.  Fixed
// values, one per check, so that a report tells which call failed:
//
//   check                              place
//   open the source for reading        0001:0A40
//   create the destination             0001:0A6B  (80 when a file the caller
//                                                  did not find is there)
//   read from the source               0001:0AB2
//   write to the destination           0001:0AD9
//   write fell short (disk full, 101)  0001:0AE4
//   close the source                   0001:0B2C
//   close the destination              0001:0B3F
struct Place {
  uint16_t segment;
  uint16_t offset;
};
constexpr Place kOpenSource{0x0001, 0x0A40};
constexpr Place kCreateDestination{0x0001, 0x0A6B};
constexpr Place kReadSource{0x0001, 0x0AB2};
constexpr Place kWriteDestination{0x0001, 0x0AD9};
constexpr Place kShortWrite{0x0001, 0x0AE4};
constexpr Place kCloseSource{0x0001, 0x0B2C};
constexpr Place kCloseDestination{0x0001, 0x0B3F};

// DOS copied through 2 KiB for want of memory; the host has plenty.
constexpr size_t kBufferSize = 64 * 1024;

void check(int code, Place place) {
  if (code != 0) throw RuntimeErrorExit{code, place.segment, place.offset};
}

}  // namespace

void copy_file(dos::Files& files, const std::string& source, const std::string& destination,
               Existing existing) {
  dos::Handle in = -1;
  check(files.open_read(source, in), kOpenSource);
  // A program copied without its execute bits could not run here; nothing
  // else of the source's mode carries over.
  unsigned execute_bits = 0;
  if (files.get_execute_bits(in, execute_bits) != 0) execute_bits = 0;
  dos::Handle out = -1;
  check(existing == Existing::replace ? files.create(destination, execute_bits, out)
                                      : files.create_new(destination, execute_bits, out),
        kCreateDestination);

  auto buffer = std::make_unique<char[]>(kBufferSize);
  for (;;) {
    size_t got = 0;
    check(files.read(in, buffer.get(), kBufferSize, got), kReadSource);
    if (got == 0) break;
    size_t put = 0;
    check(files.write(out, buffer.get(), got, put), kWriteDestination);
    // The destination is incomplete: the run ends here, and the backup taken
    // just before (if any) still holds the file that was there.
    if (put < got) check(platform::kDosDiskWriteError, kShortWrite);
  }

  // After the last write, so that no write moves the stamp again.
  dos::Stamp stamp;
  if (files.get_stamp(in, stamp) == 0) files.set_stamp(out, stamp);

  check(files.close(in), kCloseSource);
  check(files.close(out), kCloseDestination);
}

bool file_exists(dos::Files& files, const std::string& name) {
  dos::Handle handle = -1;
  if (files.open_read(name, handle) != 0) return false;
  return files.close(handle) == 0;
}
