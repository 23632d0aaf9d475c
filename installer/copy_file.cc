#include "installer/copy_file.h"

#include "installer/dos_error_code.h"
#include "installer/copy_buffer.h"
#include "installer/transient_code.h"
#include "platform/file_copy.h"
#include "platform/stream.h"
#include "platform/stream_block.h"
#include "platform/whole_file.h"

namespace installer {

namespace {

using platform::FilePtr;
using platform::Status;

// The place that the run-time error report gives for each fatal check:
//
//   check                              place
//   open the source for reading        0001:0A40
//   create the destination             0001:0A6B  (the check of what is there,
//                                                  80 when a file the caller
//                                                  did not find is there, and
//                                                  the temporary's creation)
//   read from the source               0001:0AB2
//   write to the destination           0001:0AD9
//   write fell short (disk full, 101)  0001:0AE4
//   close the source                   0001:0B2C
//   close the destination              0001:0B3F
//   rename the copy to its name        0001:0B52
constexpr Place kOpenSource{0x0001, 0x0A40};
constexpr Place kCreateDestination{0x0001, 0x0A6B};
constexpr Place kReadSource{0x0001, 0x0AB2};
constexpr Place kWriteDestination{0x0001, 0x0AD9};
constexpr Place kShortWrite{0x0001, 0x0AE4};
constexpr Place kCloseSource{0x0001, 0x0B2C};
constexpr Place kCloseDestination{0x0001, 0x0B3F};
constexpr Place kRenameDestination{0x0001, 0x0B52};

constexpr unsigned kExecuteBits = 0111;
constexpr unsigned kReadWriteBits = 0666;
constexpr unsigned kPermissionBits = 0777;
constexpr unsigned kOwnerRead = 0400;

Outcome failed(const Status& status, Place place) { return Outcome::runtime_error(dos_error_code(status), place); }

// The permission bits of the new file: those it is created with (which the
// host narrows as it narrows every new file's), and, when `exact`, the bits
// it is given after, whatever the host's narrowing.
struct Bits {
  unsigned create = 0;
  bool exact = false;
  unsigned set = 0;
};

Status refused(platform::Code code, const std::string& name) {
  return Status::failure(platform::Op::kCreateTemporary, code, name);
}

// DOS replaces no directory or device, and no read-only file whoever asks;
// root could write it here.  The new file keeps the old one's read and
// write bits.
Status check_replacing(platform::FileSystem& files, const std::string& name, unsigned execute_bits, Bits& bits) {
  bits.create = kReadWriteBits | execute_bits;
  platform::FileInfo info;
  // An entry that cannot be looked at is replaced as a new file would be
  // made: it was saved, and the rename takes it whatever it is.
  if (!files.stat(name, info).ok()) return Status();
  if (info.kind != platform::EntryKind::kFile || (info.attributes & platform::kReadOnly)) {
    return refused(platform::Code::kAccessDenied, name);
  }
  bits.exact = true;
  bits.set = (info.mode & kReadWriteBits) | execute_bits;
  return Status();
}

// Whatever has the name (a dangling link, a FIFO) was not saved; DOS answers
// "access denied" for a directory.  The rename that places the copy checks
// again, for what comes meanwhile.
Status check_free(platform::FileSystem& files, const std::string& name, unsigned execute_bits, Bits& bits) {
  bits.create = kReadWriteBits | execute_bits;
  platform::FileInfo info;
  if (!files.stat_entry(name, info).ok()) return Status();
  return refused(info.kind == platform::EntryKind::kDirectory ? platform::Code::kAccessDenied
                                                             : platform::Code::kExists,
                 name);
}

// Writes the whole buffer; a disk that takes no more is the short write of
// DOS, reported at its own place.
Outcome write_out(platform::File& out, const char* data, size_t size) {
  Status s = out.write(data, size);
  if (s.ok()) return Outcome::go_on();
  return failed(s, s.code() == platform::Code::kNoSpace ? kShortWrite : kWriteDestination);
}

// Through a block of memory outside the program where the host has one to
// give (DOS: up to 60 KiB, at least 2 KiB, which DOS reads into and writes
// from; 60 KiB takes a thirtieth of the calls of 2 KiB).  It is given back when the
// copy ends, so that the command after the copies has all the memory.
Outcome copy_through_block(platform::StreamBlock& block, platform::File& in, platform::File& out) {
  // The run-time error report gives codes and places, never names.
  const std::string unnamed;
  for (;;) {
    size_t got = 0;
    if (Status s = block.read_from(in, unnamed, 0, block.size(), got); !s.ok()) return failed(s, kReadSource);
    if (got == 0) return Outcome::go_on();
    if (Status s = block.write_to(out, unnamed, 0, got); !s.ok()) {
      return failed(s, s.code() == platform::Code::kNoSpace ? kShortWrite : kWriteDestination);
    }
  }
}

Outcome copy_bytes(platform::File& in, platform::File& out) {
  // What the host moves inside itself needs no buffer; the loop copies the
  // rest, if any, and its calls report what stopped the move.
  platform::transfer_rest(in, out);
  platform::StreamBlock block;
  if (in.host_handle() >= 0 && out.host_handle() >= 0) block.enlarge();
  if (block.size() > kCopyBufferSize) return copy_through_block(block, in, out);
  for (;;) {
    size_t got = 0;
    if (Status s = in.read(copy_buffer, kCopyBufferSize, got); !s.ok()) return failed(s, kReadSource);
    if (got == 0) return Outcome::go_on();
    if (Outcome o = write_out(out, copy_buffer, got); o.ends_run()) return o;
  }
}

// The bytes, then the bits and the stamp, then both closed: complete.
Outcome fill(platform::File& in, platform::File& out, const Bits& bits) {
  if (Outcome o = copy_bytes(in, out); o.ends_run()) return o;
  if (bits.exact) out.set_mode(bits.set);
  // After the last write, so that no write moves the stamp again.
  platform::Stamp stamp;
  if (in.get_stamp(stamp).ok()) out.set_stamp(stamp);
  if (Status s = in.close(); !s.ok()) return failed(s, kCloseSource);
  if (Status s = out.close(); !s.ok()) return failed(s, kCloseDestination);
  return Outcome::go_on();
}

// All of `in` in `temporary`, made beside `beside`.  After a failure the
// file is closed as this returns, and the caller's `temporary` removed as
// the caller returns: closed first, as DOS removes no open file.
KIT_TRANSIENT
Outcome write_temporary(platform::WholeFile& temporary, platform::File& in, const std::string& beside,
                        const Bits& bits, InstallRecord* record) {
  FilePtr out;
  if (Status s = temporary.create(beside, bits.create, out); !s.ok()) return failed(s, kCreateDestination);
  // Recorded before the first write, so that an undo finds whatever a kill
  // leaves of it.
  return record && !record->temporary(temporary.name()) ? record->stopped() : fill(in, *out, bits);
}

// A program copied without its execute bits could not run here; nothing
// else of the source's mode carries over.
unsigned execute_bits_of(platform::File& file) {
  unsigned mode = 0;
  return file.get_mode(mode).ok() ? mode & kExecuteBits : 0;
}

}  // namespace

KIT_TRANSIENT
Outcome copy_file(platform::FileSystem& files, const std::string& source, const std::string& destination,
                  Existing existing, Replacing& replacing, InstallRecord* record) {
  replacing.displaced.clear();
  FilePtr in;
  if (Status s = files.open_read(source, in); !s.ok()) return failed(s, kOpenSource);
  const unsigned execute_bits = execute_bits_of(*in);
  Bits bits;
  Status checked = existing == Existing::replace ? check_replacing(files, destination, execute_bits, bits)
                                                 : check_free(files, destination, execute_bits, bits);
  if (!checked.ok()) return failed(checked, kCreateDestination);

  platform::WholeFile temporary(files);
  if (Outcome o = write_temporary(temporary, *in, destination, bits, record); o.ends_run()) return o;
  // A file replaced was backed up first.
  bool displaced = false;
  Status placed = existing == Existing::replace ? temporary.replace_saved(destination, replacing.saved, displaced)
                                                : temporary.rename_new(destination);
  if (!placed.ok()) return failed(placed, kRenameDestination);
  if (displaced) {
    replacing.displaced = temporary.name();
    temporary.leave();
  }
  return Outcome::go_on();
}

KIT_TRANSIENT
Outcome copy_to_temporary(platform::FileSystem& files, const std::string& source, const std::string& beside,
                          platform::WholeFile& temporary, InstallRecord* record) {
  FilePtr in;
  if (Status s = files.open_read(source, in); !s.ok()) return failed(s, kOpenSource);
  // Bits that cannot be read are the owner's reading alone: a backup is
  // never more open to others than the file it saves.
  unsigned mode = 0;
  if (!in->get_mode(mode).ok()) mode = kOwnerRead;
  const Bits bits{mode & kPermissionBits, true, mode & kPermissionBits};
  return write_temporary(temporary, *in, beside, bits, record);
}

bool file_exists(platform::FileSystem& files, const std::string& name) {
  FilePtr file;
  if (!files.open_read(name, file).ok()) return false;
  return file->close().ok();
}

}  // namespace installer
