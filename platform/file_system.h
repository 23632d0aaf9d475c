// Files as objects.  A FileSystem opens and creates files, looks at entries
// and moves them; an open File reads, writes and seeks, and closes itself
// when it is destroyed.  Names are paths as the host takes them, relative to
// the current directory, and are used exactly as given: the letter-case
// rules of the kit sit above this interface (case_folding.h), in one place.
//
// Implementations: the host's (posix_file_system.h, and one for DOS and one
// for Windows), and for tests one in memory (testing/).  A file system that
// wraps another derives from ForwardingFileSystem (forwarding_file_system.h);
// every call here is pure so that none of them can miss one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

// A file's modification time, to the nanosecond where the host keeps it.  It
// is only ever copied from one file to another.
struct Stamp {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  bool operator==(const Stamp&) const = default;
};

// DOS attribute bits, as entries report them on every host.
inline constexpr uint8_t kReadOnly = 0x01;   // no write permission for the user
inline constexpr uint8_t kHidden = 0x02;     // on POSIX, the name begins with "."
inline constexpr uint8_t kSystem = 0x04;     // on POSIX, neither regular file nor directory
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;    // on POSIX, every regular file
inline constexpr uint8_t kAnyEntry = 0x3F;

enum class EntryKind : uint8_t { kFile, kDirectory, kOther };

struct FileInfo {
  EntryKind kind = EntryKind::kOther;
  uint8_t attributes = 0;
  unsigned mode = 0;     // permission bits (07777); DOS makes them up from its attributes
  int64_t size = 0;
  // What tells two names of one file from two files.
  uint64_t device = 0;
  uint64_t inode = 0;
  // The name itself is a symbolic link; the rest tells of what it leads to.
  bool link = false;
  bool same_file(const FileInfo& other) const { return device == other.device && inode == other.inode; }
};

class File {
 public:
  virtual ~File() = default;
  // Up to `size` bytes at the position; `done` is 0 at the end of the file.
  virtual Status read(void* buffer, size_t size, size_t& done) = 0;
  // All of `size` bytes, or a failure; a disk that takes no more is kNoSpace.
  virtual Status write(const void* data, size_t size) = 0;
  virtual Status seek(int64_t position) = 0;
  virtual Status size(int64_t& size) = 0;
  virtual Status get_stamp(Stamp& stamp) = 0;
  virtual Status set_stamp(const Stamp& stamp) = 0;
  virtual Status get_mode(unsigned& mode) = 0;
  virtual Status set_mode(unsigned mode) = 0;
  // Reports what closing found; the destructor closes a file still open
  // and drops that report.
  virtual Status close() = 0;
  // Makes what was written so far durable: on disk, not only in the host's
  // buffers, before the call returns, so that a power cut after it loses
  // none of it.  For a record that must outlive the step it precedes (the
  // installer's journal).  Nothing where the host keeps nothing back (the
  // in-memory files of the tests).
  virtual Status sync() { return Status(); }

  // What some hosts can do beyond reading and writing, for speed only.  The
  // defaults say that the host cannot, and the callers then read and write
  // through buffers of their own; a refusal is never an error of its own.

  // Whether the `length` bytes at `offset` of this file are known to be
  // the same as those at `other_offset` of `other`: a host that compares
  // the files ahead of their readers, on threads of its own, answers from
  // what it found, and the caller then need not read them.  False is "not
  // known": they differ, or the host could not tell, and the caller
  // compares them itself.
  virtual bool known_same(File& /*other*/, int64_t /*offset*/, int64_t /*other_offset*/, int64_t /*length*/) {
    return false;
  }

  // The size of the writes the host takes best from a buffered writer, in
  // place of the streams' own block size; 0 when it knows none better.
  virtual size_t write_block_size() const { return 0; }

  // Moves up to `size` bytes from this file's position to the position of
  // `out` inside the host, never through the program's memory; both
  // positions move on by `done`, which is 0 at the end of this file.  False,
  // with nothing moved (and `done` not set), where the host cannot move
  // bytes between these two files or the move failed: the caller then copies
  // through a buffer, whose read or write tells which file is at fault.
  virtual bool transfer_to(File& /*out*/, size_t /*size*/, size_t& /*done*/) { return false; }
  // The host's handle of the open file, for the moves between two files of
  // one host; -1 for a file that has none.
  virtual int host_handle() const { return -1; }
};

using FilePtr = std::unique_ptr<File>;

// A lock that a FileSystem holds for this process; destroying it lets go.
class Lock {
 public:
  virtual ~Lock() = default;
};

using LockPtr = std::unique_ptr<Lock>;

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // An existing regular file, for reading.  Anything else (a directory, a
  // device, a FIFO) is refused with kAccessDenied, and never blocks.
  virtual Status open_read(const std::string& name, FilePtr& file) = 0;
  // An existing regular file, for reading and writing, not emptied.
  virtual Status open_update(const std::string& name, FilePtr& file) = 0;
  // A new file, or an existing one emptied, for writing, with permission
  // bits `mode` when it is new.  An existing entry that is no regular file,
  // or that the user may not write, is refused with kAccessDenied, as DOS
  // refuses it whoever asks.
  virtual Status create(const std::string& name, unsigned mode, FilePtr& file) = 0;
  // A new file only: kExists when the name is taken by anything at all.
  virtual Status create_new(const std::string& name, unsigned mode, FilePtr& file) = 0;
  // A new, empty file for writing, meant to become another file by a rename
  // once it is complete.  It is made in the directory of the path `beside`
  // (whose last component need not exist), under a name that no entry has
  // and that marks it as temporary (on POSIX ".NAME.tmpPID-N", hidden; on
  // DOS an 8.3 name of its own); `name` receives it, with the directory part
  // of `beside`.  Permission bits `mode`, narrowed as the host narrows a new
  // file's (the umask).  Until this FileSystem renames or removes it, it is
  // held in the table of temporaries that whatever ends the process
  // half-way removes (temporaries.h: a POSIX ending signal, a Windows
  // console event, the DOS runtime's exit when memory runs out), so that
  // only a kill that nothing sees leaves one behind.  Whole outputs are
  // written through platform::WholeFile (whole_file.h).  Refused, as
  // create_new is, where a directory on the way is missing.
  virtual Status create_temporary(const std::string& beside, unsigned mode, FilePtr& file, std::string& name) = 0;
  // The entry that `name` names, links followed.
  virtual Status stat(const std::string& name, FileInfo& info) = 0;
  // The entry that `name` names itself, a symbolic link not followed: a link
  // is reported as EntryKind::kOther (kSystem).  Where the host has no links
  // (DOS), the same as stat.
  virtual Status stat_entry(const std::string& name, FileInfo& info) = 0;
  // Whether an entry of exactly that name exists (a dangling link counts).
  virtual bool exists(const std::string& name) = 0;
  // The names in directory `dir` ("" is the current one), "." and ".." left
  // out, in no particular order.
  virtual Status list(const std::string& dir, std::vector<std::string>& names) = 0;
  // Renames `from` to `to`, replacing what `to` names.  The entry is
  // replaced, not written: where `to` is a symbolic link, the link goes and
  // what it points to stays as it was; where the file has other names (hard
  // links), they keep the old content.  On POSIX the replacement is atomic:
  // `to` names the old file or the new one, never neither or a part.  A host
  // whose rename cannot replace (DOS) removes `to` first.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Renames `from` to `to` as rename() does, where the file that `to` named
  // was saved under another name first (a backup): `saved` is that file as
  // stat_entry saw it, told by its device and inode.  As atomic, but some
  // file systems (ext4) write `from` out before a rename replaces a file,
  // lest a power cut leave neither the old content nor the new; a saved file
  // needs no such care.  On POSIX the two entries are exchanged, and `from`,
  // the old entry now, is removed when it is the saved file.  Anything else
  // came to `to` after the save (another program saved its file there by a
  // rename): it stays under `from`, no temporary any more, and `displaced`
  // says so, for the caller to keep it.  Where the file system takes no
  // exchange, or `to` is a directory, and on other hosts, rename(), which
  // replaces whatever is there.
  virtual Status replace_saved(const std::string& from, const std::string& to, const FileInfo& saved,
                               bool& displaced) = 0;
  // Renames `from` to `to` only where `to` names nothing at all: kExists
  // when any entry has that name (a file, a directory, a dangling link, a
  // FIFO), even one that another process makes at the same moment; nothing
  // is replaced, ever.  On POSIX renameat2(RENAME_NOREPLACE), or, where the
  // file system refuses that, a link to `to` and the removal of `from`;
  // kNotSupported where it has neither.  DOS's rename never replaces.
  virtual Status rename_new(const std::string& from, const std::string& to) = 0;
  // A second name `to` for the file `from` (a hard link), made only where
  // `to` names nothing at all: kExists when any entry has that name.  The
  // caller gives a regular file, looked at with stat_entry: on POSIX a link
  // to a symbolic link would be a link, not the file.  kNotSupported where
  // the file system has no hard links, or will not link this file (DOS,
  // FAT, some network file systems): the caller copies instead.
  virtual Status link_new(const std::string& from, const std::string& to) = 0;
  virtual Status remove(const std::string& name) = 0;
  virtual Status change_directory(const std::string& path) = 0;
  // Holds directory `dir` for this process alone until `lock` is destroyed
  // or the process ends; nothing is made on disk.  kLocked at once, without
  // waiting, when another process holds it.  On POSIX flock(LOCK_EX |
  // LOCK_NB) on the directory opened for reading; a host that runs one
  // program at a time (DOS) holds it at once.
  virtual Status lock_directory(const std::string& dir, LockPtr& lock) = 0;
  // Locks directory `dir` as lock_directory does, and holds on to it: until
  // `hold` is destroyed, `dir` spelled as here, and every name that begins
  // with it and a separator, mean the directory that `dir` named at this
  // call, whatever has been renamed or linked in its place since and
  // whichever directory is current; the rest of such a name is looked up
  // inside that directory.  A run that names its files by way of `dir` then
  // works in the one directory it checked, though another process moves it
  // away and puts a link to another one under its name.  ("" names no
  // directory to hold: the current one is only locked.)  kLocked, with
  // nothing held, when another process holds it; where the directory can be
  // held but not locked (a file system without locks, a directory that may
  // be entered but not read), `hold` holds it unlocked and the failure of
  // the lock is returned.  `hold` goes before the FileSystem does.  On
  // POSIX the directory is opened once and the names are taken relative to
  // that descriptor (openat, renameat2, linkat, fchdir).  A host that runs
  // one program at a time (DOS) only locks: no other process moves the
  // directory meanwhile.
  virtual Status hold_directory(const std::string& dir, LockPtr& hold) = 0;
};

}  // namespace platform
