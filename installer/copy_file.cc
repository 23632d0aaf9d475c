#include "installer/copy_file.h"

#include "installer/dos_error_code.h"
#include "platform/file_copy.h"
#include "platform/stream.h"

namespace installer {

namespace {

using platform::FilePtr;
using platform::Status;

// The place that the run-time error report gives for each fatal check:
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
constexpr Place kOpenSource{0x0001, 0x0A40};
constexpr Place kCreateDestination{0x0001, 0x0A6B};
constexpr Place kReadSource{0x0001, 0x0AB2};
constexpr Place kWriteDestination{0x0001, 0x0AD9};
constexpr Place kShortWrite{0x0001, 0x0AE4};
constexpr Place kCloseSource{0x0001, 0x0B2C};
constexpr Place kCloseDestination{0x0001, 0x0B3F};

constexpr unsigned kExecuteBits = 0111;
constexpr unsigned kReadWriteBits = 0666;

// DOS copied through 2 KiB for want of memory; the copy takes the host's
// block size (64 KiB on POSIX).  One buffer serves every copy, since the
// installer copies one file at a time, and a buffer that is never allocated
// cannot fail to be.
char copy_buffer[platform::kStreamBlockSize];

Outcome failed(const Status& status, Place place) { return Outcome::runtime_error(dos_error_code(status), place); }

Status create_replacing(platform::FileSystem& files, const std::string& name, unsigned execute_bits,
                        FilePtr& file) {
  platform::FileInfo info;
  // An entry that cannot be looked at is left to the create to judge.
  const bool existed = files.stat(name, info).ok();
  // DOS empties no directory or device, and no read-only file whoever asks;
  // root could write it here.
  if (existed && (info.kind != platform::EntryKind::kFile || (info.attributes & platform::kReadOnly))) {
    return Status::failure(platform::Op::kCreate, platform::Code::kAccessDenied, name);
  }
  if (Status s = files.create(name, kReadWriteBits | execute_bits, file); !s.ok()) return s;
  // The mode given to create holds for a new file only.
  if (existed) file->set_mode((info.mode & kReadWriteBits) | execute_bits);
  return Status();
}

// Writes the whole buffer; a disk that takes no more is the short write of
// DOS, reported at its own place.
Outcome write_out(platform::File& out, const char* data, size_t size) {
  Status s = out.write(data, size);
  if (s.ok()) return Outcome::go_on();
  return failed(s, s.code() == platform::Code::kNoSpace ? kShortWrite : kWriteDestination);
}

Outcome copy_bytes(platform::File& in, platform::File& out) {
  // What the host moves inside itself needs no buffer; the loop copies the
  // rest, if any, and its calls report what stopped the move.
  platform::transfer_rest(in, out);
  for (;;) {
    size_t got = 0;
    if (Status s = in.read(copy_buffer, sizeof copy_buffer, got); !s.ok()) return failed(s, kReadSource);
    if (got == 0) return Outcome::go_on();
    // A destination left incomplete ends the run here, and the backup taken
    // just before (if any) still holds the file that was there.
    if (Outcome o = write_out(out, copy_buffer, got); o.ends_run()) return o;
  }
}

// A program copied without its execute bits could not run here; nothing
// else of the source's mode carries over.
unsigned execute_bits_of(platform::File& file) {
  unsigned mode = 0;
  return file.get_mode(mode).ok() ? mode & kExecuteBits : 0;
}

}  // namespace

Status open_destination(platform::FileSystem& files, const std::string& name, unsigned execute_bits,
                        Existing existing, FilePtr& file) {
  execute_bits &= kExecuteBits;
  if (existing == Existing::replace) return create_replacing(files, name, execute_bits, file);
  return files.create_new(name, kReadWriteBits | execute_bits, file);
}

Outcome copy_file(platform::FileSystem& files, const std::string& source, const std::string& destination,
                  Existing existing) {
  FilePtr in;
  if (Status s = files.open_read(source, in); !s.ok()) return failed(s, kOpenSource);
  FilePtr out;
  if (Status s = open_destination(files, destination, execute_bits_of(*in), existing, out); !s.ok()) {
    return failed(s, kCreateDestination);
  }
  if (Outcome o = copy_bytes(*in, *out); o.ends_run()) return o;

  // After the last write, so that no write moves the stamp again.
  platform::Stamp stamp;
  if (in->get_stamp(stamp).ok()) out->set_stamp(stamp);

  if (Status s = in->close(); !s.ok()) return failed(s, kCloseSource);
  if (Status s = out->close(); !s.ok()) return failed(s, kCloseDestination);
  return Outcome::go_on();
}

bool file_exists(platform::FileSystem& files, const std::string& name) {
  FilePtr file;
  if (!files.open_read(name, file).ok()) return false;
  return file->close().ok();
}

}  // namespace installer
