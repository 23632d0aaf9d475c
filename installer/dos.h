// The DOS services the installer's file and program routines call on, one small
// interface per service.  Nothing above this layer calls the host directly, so
// every call can be replaced (FaultyServices) and every result is a DOS error
// code: 0 on success, otherwise a code from platform/dos_error.h.
//
// On this host the directory separator is "/" and the PATH list separator ":".
// Names that do not exist as spelled resolve to the entry that equals them
// ignoring ASCII case, component by component (platform::resolve_path).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_error.h"

namespace dos {

// find_first / find_next found nothing (more).
inline constexpr int kNoMoreFiles = 18;
// create_new found an entry of that name already.
inline constexpr int kFileExists = 80;

// Attribute bits, as the attribute query and the directory search report them.
inline constexpr uint8_t kReadOnly = 0x01;     // no write permission for the user
inline constexpr uint8_t kHidden = 0x02;       // the name begins with "."
inline constexpr uint8_t kSystem = 0x04;       // neither regular file nor directory
inline constexpr uint8_t kVolumeLabel = 0x08;  // never set on this host
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;      // every regular file
inline constexpr uint8_t kAnyEntry = 0x3F;

using Handle = int;

// A file's modification time, to the nanosecond where the host keeps it.
struct Stamp {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
};

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

class Files {
 public:
  virtual ~Files() = default;
  // An existing regular file for reading; a directory is refused with 5.
  virtual int open_read(const std::string& name, Handle& handle) = 0;
  // A new empty file, or an existing one emptied, as a plain file that carries
  // `execute_bits` (a subset of 0111) and nothing else of its mode's special bits.
  // An existing entry without write permission for the user is refused with 5.
  virtual int create(const std::string& name, unsigned execute_bits, Handle& handle) = 0;
  // As create, but only where no entry of that name (in any letter case)
  // exists: kFileExists for a file, 5 for a directory.  Nothing is emptied.
  virtual int create_new(const std::string& name, unsigned execute_bits, Handle& handle) = 0;
  // Up to `count` bytes; `done` is 0 at the end of the file.
  virtual int read(Handle handle, void* buffer, size_t count, size_t& done) = 0;
  // `done` below `count` without an error code means the disk is full.
  virtual int write(Handle handle, const void* buffer, size_t count, size_t& done) = 0;
  virtual int close(Handle handle) = 0;
  virtual int get_attributes(const std::string& name, uint8_t& attributes) = 0;
  virtual int get_stamp(Handle handle, Stamp& stamp) = 0;
  virtual int set_stamp(Handle handle, const Stamp& stamp) = 0;
  // The execute permission bits (0111 mask) of an open file.
  virtual int get_execute_bits(Handle handle, unsigned& execute_bits) = 0;
  // What tells two names of one file apart from two files: the host's device
  // and inode numbers.
  virtual int get_identity(const std::string& name, FileIdentity& identity) = 0;
};

// The state of one search, as find_first leaves it for find_next.
struct FindData {
  std::string name;        // the entry just found, as the directory spells it
  uint8_t attributes = 0;  // its attribute bits
  std::vector<std::string> pending_names;  // host state: the matches still to come
  std::vector<uint8_t> pending_attributes;
  size_t next = 0;
};

class DirectorySearch {
 public:
  virtual ~DirectorySearch() = default;
  // Entries of the pattern's directory (the current one when it has none) whose
  // names match its last component (DOS wildcards, ignoring case), in byte
  // order of their names.  Hidden, system and directory entries only when
  // `mask` has their bit; normal files always.  kNoMoreFiles when none match.
  virtual int find_first(const std::string& pattern, uint8_t mask, FindData& data) = 0;
  virtual int find_next(FindData& data) = 0;
};

class Directory {
 public:
  virtual ~Directory() = default;
  // This host has no drive letters: a change of directory only.
  virtual int change_directory(const std::string& path) = 0;
};

class Loader {
 public:
  virtual ~Loader() = default;
  // Loads `program`, runs it with the words of `command_tail` as its arguments
  // and the caller's environment, and waits until it ends.  0 once the program
  // has run, whatever its exit status; otherwise the code of the failed load.
  virtual int execute(const std::string& program, const std::string& command_tail) = 0;
};

class Environment {
 public:
  virtual ~Environment() = default;
  // The value of PATH; empty when it is not set.
  virtual std::string path() = 0;
};

struct Services {
  Files& files;
  DirectorySearch& search;
  Directory& directory;
  Loader& loader;
  Environment& environment;
};

// The host's own services.
Services& posix_services();

// Every operation of the layer, for fault plans.
enum class Op {
  open_read,
  create,
  create_new,
  read,
  write,
  close,
  get_attributes,
  get_stamp,
  set_stamp,
  get_execute_bits,
  get_identity,
  find_first,
  find_next,
  change_directory,
  execute,
};
inline constexpr int kOpCount = static_cast<int>(Op::execute) + 1;

// "open_read" for Op::open_read, and so on.
const char* op_name(Op op);

// Which calls fail, and how; it counts every call made through FaultyServices.
class FaultPlan {
 public:
  // The nth call (from 1) of `op` fails with `code` and does nothing.
  void fail(Op op, int nth, int code);
  // The nth write writes half of its bytes (none of a single byte) and
  // reports no error: a full disk.
  void short_write(int nth);
  // The process ends by SIGKILL just before its nth call (from 1) of any
  // operation: a crash at a chosen point of a run.
  void kill_at(size_t nth_call);
  int calls(Op op) const { return calls_[static_cast<int>(op)]; }
  // Every call so far, in order.
  const std::vector<Op>& log() const { return log_; }

  // For the wrappers: counts a call of `op`; the code it must fail with, or 0.
  int count_call(Op op);
  bool short_write_due() const;

 private:
  struct Fault {
    Op op;
    int nth;
    int code;
  };
  std::vector<Fault> faults_;
  std::vector<int> short_writes_;
  size_t kill_at_ = 0;
  std::vector<Op> log_;
  int calls_[kOpCount] = {};
};

// Services that pass every call on to `inner` unless `plan` says it fails.
class FaultyServices {
 public:
  explicit FaultyServices(Services& inner);
  ~FaultyServices();
  FaultyServices(const FaultyServices&) = delete;
  FaultyServices& operator=(const FaultyServices&) = delete;

  FaultPlan plan;
  Services& services();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace dos
