#include "platform/dos_file_system.h"

#include <memory>
#include <new>

#include "dos/int21.h"
#include "dos/runtime.h"
#include "platform/dos_error_map.h"
#include "platform/dos_search.h"
#include "platform/temporaries.h"
#include "platform/text.h"

namespace platform {

namespace {

using dosrt::Registers;

// Bytes per read or write call: CX counts 16 bits, and every buffer is
// near anyway.
constexpr size_t kMaxTransfer = 0x8000;
// Attribute bits that function 4301h may set.
constexpr uint8_t kSettableAttributes = kReadOnly | kHidden | kSystem | kArchive;
// Everything a find call can return except the volume label.
constexpr uint8_t kAnyFileOrDirectory = kAnyEntry & ~0x08;

Registers with_name(uint16_t ax, const std::string& name) {
  Registers r = dosrt::registers_for(ax);
  r.dx = dosrt::near_offset(name.c_str());
  return r;
}

int get_attributes(const std::string& name, uint8_t& attributes) {
  Registers r = with_name(0x4300, name);
  if (!dosrt::int21(r)) return r.ax;
  attributes = static_cast<uint8_t>(r.cx);
  return 0;
}

int set_attributes(const std::string& name, uint8_t attributes) {
  Registers r = with_name(0x4301, name);
  r.cx = attributes & kSettableAttributes;
  return dosrt::int21(r) ? 0 : r.ax;
}

// DOS knows only "read-only"; the permission bits are made up from it.
unsigned mode_of(uint8_t attributes) {
  unsigned mode = (attributes & kReadOnly) ? 0444 : 0666;
  if (attributes & kDirectory) mode |= 0111;
  return mode;
}

uint8_t attributes_for_new_file(unsigned mode) { return (mode & 0200) ? 0 : kReadOnly; }

// DOS has no inode numbers: a file is told by its canonical name, hashed
// (FNV-1a), on its drive.
void set_identity(const std::string& name, FileInfo& info) {
  std::string canonical = canonical_name(name);
  uint64_t hash = 0xCBF29CE484222325ull;
  for (char c : canonical) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
  info.inode = hash;
  info.device = canonical.size() > 1 && canonical[1] == ':' ? static_cast<uint64_t>(ascii_upper(canonical[0]) - 'A') : 0;
}

// A device (NUL, CON, ...) opens like a file on DOS; function 4400h tells.
bool is_device(uint16_t handle) {
  Registers r = dosrt::registers_for(0x4400);
  r.bx = handle;
  return dosrt::int21(r) && (r.dx & 0x80) != 0;
}

void close_handle(uint16_t handle) {
  Registers r = dosrt::registers_for(0x3E00);
  r.bx = handle;
  dosrt::int21(r);
}

class DosFile : public File {
 public:
  DosFile(uint16_t handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  ~DosFile() override { close(); }

  Status read(void* buffer, size_t size, size_t& done) override {
    done = 0;
    Registers r = call(0x3F00);
    r.cx = static_cast<uint16_t>(size > kMaxTransfer ? kMaxTransfer : size);
    r.dx = dosrt::near_offset(buffer);
    if (!dosrt::int21(r)) return dos_failure(Op::kRead, name_, r.ax);
    done = r.ax;
    return Status();
  }

  Status write(const void* data, size_t size) override {
    // A write of 0 bytes would cut the file at the position: never make one.
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
      Registers r = call(0x4000);
      r.cx = static_cast<uint16_t>(size > kMaxTransfer ? kMaxTransfer : size);
      r.dx = dosrt::near_offset(bytes);
      if (!dosrt::int21(r)) return dos_failure(Op::kWrite, name_, r.ax);
      // DOS reports a full disk by writing less than asked.
      if (r.ax < r.cx) return Status::failure(Op::kWrite, Code::kNoSpace, name_);
      bytes += r.ax;
      size -= r.ax;
    }
    return Status();
  }

  Status seek(int64_t position) override {
    if (position < 0 || position > 0xFFFFFFFFll) return Status::failure(Op::kSeek, Code::kFailure, name_);
    uint32_t unused;
    if (int code = move_pointer(0x4200, static_cast<uint32_t>(position), unused)) {
      return dos_failure(Op::kSeek, name_, code);
    }
    return Status();
  }

  // DOS has no size call on a handle: the end is where a move to it lands,
  // and the position goes back after.
  Status size(int64_t& size) override {
    uint32_t here = 0, end = 0, unused = 0;
    int code = move_pointer(0x4201, 0, here);
    if (code == 0) code = move_pointer(0x4202, 0, end);
    if (code == 0) code = move_pointer(0x4200, here, unused);
    if (code != 0) return dos_failure(Op::kSize, name_, code);
    size = end;
    return Status();
  }

  Status get_stamp(Stamp& stamp) override {
    Registers r = call(0x5700);
    if (!dosrt::int21(r)) return dos_failure(Op::kGetStamp, name_, r.ax);
    stamp = stamp_from_dos(r.dx, r.cx);
    return Status();
  }

  Status set_stamp(const Stamp& stamp) override {
    Registers r = call(0x5701);
    dos_from_stamp(stamp, r.dx, r.cx);
    if (!dosrt::int21(r)) return dos_failure(Op::kSetStamp, name_, r.ax);
    return Status();
  }

  // Attributes belong to names on DOS, so these go through the name the
  // file was opened with.
  Status get_mode(unsigned& mode) override {
    uint8_t attributes = 0;
    if (int code = get_attributes(name_, attributes)) return dos_failure(Op::kGetMode, name_, code);
    mode = mode_of(attributes);
    return Status();
  }

  Status set_mode(unsigned mode) override {
    uint8_t attributes = 0;
    int code = get_attributes(name_, attributes);
    if (code == 0) {
      attributes = static_cast<uint8_t>((attributes & ~kReadOnly) | attributes_for_new_file(mode));
      code = set_attributes(name_, attributes);
    }
    if (code != 0) return dos_failure(Op::kSetMode, name_, code);
    return Status();
  }

  // Function 68h (DOS 3.3 on) writes the file's buffers and its directory
  // entry out; an older DOS that has no such function (1) keeps nothing
  // back that it could write.
  Status sync() override {
    Registers r = call(0x6800);
    if (!dosrt::int21(r) && r.ax != 1) return dos_failure(Op::kSync, name_, r.ax);
    return Status();
  }

  // The streams read into and write from memory outside the program's
  // segment through the handle (stream_block_dos.cc).
  int host_handle() const override { return open_ ? handle_ : -1; }

  Status close() override {
    if (!open_) return Status();
    open_ = false;
    Registers r = call(0x3E00);
    if (!dosrt::int21(r)) return dos_failure(Op::kClose, name_, r.ax);
    return Status();
  }

 private:
  Registers call(uint16_t ax) const {
    Registers r = dosrt::registers_for(ax);
    r.bx = handle_;
    return r;
  }

  // Function 42h: moves the position by CX:DX from the start, the position
  // or the end (AL 0, 1, 2); the new position comes back in DX:AX.
  int move_pointer(uint16_t ax, uint32_t offset, uint32_t& position) const {
    Registers r = call(ax);
    r.cx = static_cast<uint16_t>(offset >> 16);
    r.dx = static_cast<uint16_t>(offset);
    if (!dosrt::int21(r)) return r.ax;
    position = r.ax | (static_cast<uint32_t>(r.dx) << 16);
    return 0;
  }

  uint16_t handle_;
  bool open_ = true;
  std::string name_;
};

// Opens `name` with function 3Dh in access mode `access` (0 read, 2 read and
// write); devices are refused as the interface promises.
Status open_existing(Op op, const std::string& name, uint8_t access, FilePtr& file) {
  Registers r = with_name(static_cast<uint16_t>(0x3D00 | access), name);
  if (!dosrt::int21(r)) return dos_failure(op, name, r.ax);
  uint16_t handle = r.ax;
  if (is_device(handle)) {
    close_handle(handle);
    return Status::failure(op, Code::kAccessDenied, name, kDosAccessDenied);
  }
  file = std::make_unique<DosFile>(handle, name);
  return Status();
}

// Function 3Ch (create or empty) or 5Bh (create only when new).
Status create_file(Op op, uint16_t ax, const std::string& name, unsigned mode, FilePtr& file) {
  Registers r = with_name(ax, name);
  r.cx = attributes_for_new_file(mode);
  if (!dosrt::int21(r)) return dos_failure(op, name, r.ax);
  file = std::make_unique<DosFile>(r.ax, name);
  return Status();
}

// Whether the file opens for writing, or is refused "access denied".
// DOSBox shows every file of a host folder it mounts with the archive bit
// alone, also one that its user may not write, and its delete takes such a
// file from a writable folder where DOS would refuse: only the open tells.
// Any other failure (no free handle) says nothing of the file itself.
bool opens_for_writing(const std::string& name) {
  Registers r = with_name(0x3D02, name);
  if (!dosrt::int21(r)) return r.ax != kDosAccessDenied;
  close_handle(r.ax);
  return true;
}

}  // namespace

std::string canonical_name(const std::string& name) {
  char buffer[128];
  Registers r = dosrt::registers_for(0x6000);
  r.si = dosrt::near_offset(name.c_str());
  r.di = dosrt::near_offset(buffer);
  if (!dosrt::int21(r)) {
    std::string upper(name);
    for (char& c : upper) c = ascii_upper(c);
    return upper;
  }
  buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

Stamp stamp_from_dos(uint16_t date, uint16_t time) {
  Stamp stamp;
  stamp.seconds = (static_cast<int64_t>(date) << 16) | time;
  return stamp;
}

void dos_from_stamp(const Stamp& stamp, uint16_t& date, uint16_t& time) {
  date = static_cast<uint16_t>(stamp.seconds >> 16);
  time = static_cast<uint16_t>(stamp.seconds);
}

Status DosFileSystem::open_read(const std::string& name, FilePtr& file) {
  return open_existing(Op::kOpenRead, name, 0, file);
}

Status DosFileSystem::open_update(const std::string& name, FilePtr& file) {
  return open_existing(Op::kOpenUpdate, name, 2, file);
}

Status DosFileSystem::create(const std::string& name, unsigned mode, FilePtr& file) {
  Status s = create_file(Op::kCreate, 0x3C00, name, mode, file);
  // A file that is there and cannot be made anew is "access denied", as DOS
  // says of a read-only one; DOSBox says "file not found" of a host file
  // that its user may not write.
  if (s.code() == Code::kNotFound && exists(name)) {
    return Status::failure(Op::kCreate, Code::kAccessDenied, name, kDosAccessDenied);
  }
  return s;
}

Status DosFileSystem::create_new(const std::string& name, unsigned mode, FilePtr& file) {
  Status s = create_file(Op::kCreateNew, 0x5B00, name, mode, file);
  // A directory of that name is "access denied", as on every host, whatever
  // code this DOS gives (DOSBox says "file not found").
  uint8_t attributes = 0;
  if (!s.ok() && get_attributes(name, attributes) == 0 && (attributes & kDirectory)) {
    return Status::failure(Op::kCreateNew, Code::kAccessDenied, name, kDosAccessDenied);
  }
  return s;
}

// Attributes come from function 4300h, which also answers for directories;
// the size of a file from a find call on its name.  A file that its user
// may not write is read-only, whatever its attributes say.
Status DosFileSystem::stat(const std::string& name, FileInfo& info) {
  info = FileInfo{};
  uint8_t attributes = 0;
  if (int code = get_attributes(name, attributes)) return dos_failure(Op::kStat, name, code);
  info.attributes = attributes;
  info.mode = mode_of(attributes);
  set_identity(name, info);
  if (attributes & kDirectory) {
    info.kind = EntryKind::kDirectory;
    return Status();
  }
  uint8_t block[43];
  if (dos_find_first(name, kAnyFileOrDirectory, block) != 0) {
    // A device answers 4300h but is no file in any directory.
    info.kind = EntryKind::kOther;
    return Status();
  }
  info.kind = EntryKind::kFile;
  info.size = dos_found_entry(block).size;
  if (!(attributes & kReadOnly) && !opens_for_writing(name)) {
    info.attributes |= kReadOnly;
    info.mode = mode_of(info.attributes);
  }
  return Status();
}

bool DosFileSystem::exists(const std::string& name) {
  uint8_t attributes = 0;
  return get_attributes(name, attributes) == 0;
}

namespace {

// Every entry of `dir`: DOS takes "\" or "/" between components, and a
// drive alone ("C:") means its current directory.
std::string everything_in(const std::string& dir) {
  if (dir.empty()) return "*.*";
  char last = dir.back();
  if (last == '\\' || last == '/' || last == ':') return dir + "*.*";
  return dir + "\\*.*";
}

}  // namespace

Status DosFileSystem::list(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  std::string pattern = everything_in(dir);
  uint8_t block[43];
  int code = dos_find_first(pattern, kAnyEntry, block);
  for (; code == 0; code = dos_find_next(block)) {
    DosFoundEntry entry = dos_found_entry(block);
    if (entry.name == "." || entry.name == ".." || (entry.attributes & 0x08)) continue;
    names.push_back(std::move(entry.name));
  }
  if (code == kDosNoMoreFiles || code == kDosFileNotFound) return Status();
  return dos_failure(Op::kList, dir, code);
}

// The target is deleted first, but only when the source is there, and not
// when both names mean one file (DOS names have no letter case).
Status DosFileSystem::rename(const std::string& from, const std::string& to) {
  uint8_t attributes = 0;
  if (int code = get_attributes(from, attributes)) return dos_failure(Op::kRename, from, code);
  if (canonical_name(from) == canonical_name(to)) return Status();
  // What stays in the way (a read-only file, a directory) fails the rename;
  // under DOSBox a host file its user may not write does not, so callers
  // that must not replace one look at it with stat first.
  Registers del = with_name(0x4100, to);
  dosrt::int21(del);
  Registers r = with_name(0x5600, from);
  r.di = dosrt::near_offset(to.c_str());
  if (!dosrt::int21(r)) return dos_failure(Op::kRename, from, r.ax);
  forget_temporary(from);
  return Status();
}

Status DosFileSystem::remove(const std::string& name) {
  Registers r = with_name(0x4100, name);
  if (!dosrt::int21(r)) return dos_failure(Op::kRemove, name, r.ax);
  forget_temporary(name);
  return Status();
}

namespace {

uint8_t current_drive() {
  Registers r = dosrt::registers_for(0x1900);
  dosrt::int21(r);
  return r.al();
}

// Function 0Eh reports nothing; whether the drive took is read back.
bool select_drive(uint8_t drive) {
  Registers r = dosrt::registers_for(0x0E00);
  r.dx = drive;
  dosrt::int21(r);
  return current_drive() == drive;
}

}  // namespace

// A failed change leaves the current drive as it was.
Status DosFileSystem::change_directory(const std::string& path) {
  if (path.empty()) return Status::failure(Op::kChangeDirectory, Code::kPathNotFound, path, kDosPathNotFound);
  const bool has_drive = path.size() >= 2 && path[1] == ':';
  const uint8_t previous = current_drive();
  if (has_drive) {
    char letter = ascii_upper(path[0]);
    if (letter < 'A' || letter > 'Z' || !select_drive(static_cast<uint8_t>(letter - 'A'))) {
      return Status::failure(Op::kChangeDirectory, Code::kNoDevice, path, kDosInvalidDrive);
    }
    if (path.size() == 2) return Status();
  }
  Registers r = with_name(0x3B00, path);
  if (!dosrt::int21(r)) {
    if (has_drive) select_drive(previous);
    return dos_failure(Op::kChangeDirectory, path, r.ax);
  }
  return Status();
}

namespace {

// The directory part of `path`: up to its last "\", "/" or drive colon.
std::string directory_part(const std::string& path) {
  size_t end = path.find_last_of("\\/:");
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// DOS removes no open file: a temporary that the run had not closed when it
// ended is closed first, by the handle it was made with (one that has gone
// to another file since is closed as the program ends anyway).
void close_and_remove(intptr_t handle, const char* name) {
  close_handle(static_cast<uint16_t>(handle));
  Registers r = dosrt::registers_for(0x4100);
  r.dx = dosrt::near_offset(name);
  dosrt::int21(r);
}
const TemporaryHost kDosTemporaries{close_and_remove, nullptr};

// Break is ignored, so a run ends half-way only through the runtime's exit
// (out of memory, a library error): that removes what is held.  The name is
// held fully qualified, as the current directory may change before then.
void hold(const File& file, const std::string& name) {
  dosrt::before_exit(remove_temporaries);
  hold_temporary(kDosTemporaries, file.host_handle(), canonical_name(name));
}

}  // namespace

Status DosFileSystem::create_temporary(const std::string& beside, unsigned mode, FilePtr& file, std::string& name) {
  static unsigned serial = 0;
  const std::string dir = directory_part(beside);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = dir + "~KIT" + decimal(serial++ % 10000, 4) + ".TMP";
    Status s = create_new(name, mode, file);
    if (s.ok()) hold(*file, name);
    if (s.code() != Code::kExists) return s.ok() ? s : Status::failure(Op::kCreateTemporary, s.code(), name, s.host_code());
  }
  return Status::failure(Op::kCreateTemporary, Code::kExists, beside, kDosAccessDenied);
}

Status DosFileSystem::rename_new(const std::string& from, const std::string& to) {
  if (exists(to)) return Status::failure(Op::kRenameNew, Code::kExists, to, kDosAccessDenied);
  Registers r = with_name(0x5600, from);
  r.di = dosrt::near_offset(to.c_str());
  if (dosrt::int21(r)) {
    forget_temporary(from);
    return Status();
  }
  if (exists(to)) return Status::failure(Op::kRenameNew, Code::kExists, to, r.ax);
  return dos_failure(Op::kRenameNew, from, r.ax);
}

Status DosFileSystem::link_new(const std::string& from, const std::string&) {
  return Status::failure(Op::kLinkNew, Code::kNotSupported, from);
}

namespace {

class HeldAtOnce : public Lock {};

}  // namespace

Status DosFileSystem::lock_directory(const std::string&, LockPtr& lock) {
  lock.reset(new (std::nothrow) HeldAtOnce);
  if (!lock) return Status::failure(Op::kLockDirectory, Code::kNoMemory, "");
  return Status();
}

}  // namespace platform
