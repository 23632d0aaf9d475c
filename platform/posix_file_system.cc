#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/posix_error.h"
#include "platform/posix_range_compare.h"
#include "platform/temporaries.h"
#include "platform/text.h"

namespace platform {

namespace {

std::string parent_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool is_directory(int dir, const std::string& path) {
  struct stat st;
  return ::fstatat(dir, path.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// DOS tells a missing file (2) from a missing directory on its way (3).
// `path` is where the host looked (relative to `dir`), `name` what the
// caller asked for.
Status failure_on_path(Op op, const std::string& name, int dir, const std::string& path, int err) {
  if (err == ENOENT && !is_directory(dir, parent_of(path))) {
    return Status::failure(op, Code::kPathNotFound, name, err);
  }
  return posix_failure(op, name, err);
}

// The last component of a path, trailing slashes ignored.
std::string last_component(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileInfo info_of(const struct stat& st, const std::string& name) {
  FileInfo info;
  if (S_ISDIR(st.st_mode)) {
    info.kind = EntryKind::kDirectory;
    info.attributes |= kDirectory;
  } else if (S_ISREG(st.st_mode)) {
    info.kind = EntryKind::kFile;
    info.attributes |= kArchive;
  } else {
    info.attributes |= kSystem;
  }
  if (!(st.st_mode & S_IWUSR)) info.attributes |= kReadOnly;
  if (name.size() > 1 && name[0] == '.' && name != "..") info.attributes |= kHidden;
  info.mode = static_cast<unsigned>(st.st_mode & 07777);
  info.size = static_cast<int64_t>(st.st_size);
  info.device = static_cast<uint64_t>(st.st_dev);
  info.inode = static_cast<uint64_t>(st.st_ino);
  return info;
}

// Whether `name` is directory `dir` or lies beneath it, as spelled; `rest`
// receives the path inside it ("." for the directory itself).
bool beneath(const std::string& dir, const std::string& name, std::string& rest) {
  if (dir.empty() || name.compare(0, dir.size(), dir) != 0) return false;
  size_t at = dir.size();
  if (at < name.size() && name[at] != '/' && dir.back() != '/') return false;
  while (at < name.size() && name[at] == '/') ++at;
  rest = at == name.size() ? "." : name.substr(at);
  return true;
}

// The held temporaries, each by a descriptor of its directory and its name
// there, so that one whose full path is longer than a call takes
// (PATH_MAX), in a deep directory, is removed as well, and so is one in a
// directory that was moved or current directory changed meanwhile.
void remove_at(intptr_t directory, const char* name) { ::unlinkat(static_cast<int>(directory), name, 0); }
void close_directory(intptr_t directory) { ::close(static_cast<int>(directory)); }
const TemporaryHost kPosixTemporaries{remove_at, close_directory};

// Held before it exists: a signal just after the open must find it.
// `path` is relative to `at` (AT_FDCWD, or a held directory), or absolute.
void hold(int at, const std::string& path) {
  const std::string leaf = last_component(path);
  int directory;
  do {
    directory = ::openat(at, parent_of(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (directory < 0 && errno == EINTR);
  if (directory < 0) return;
  if (!hold_temporary(kPosixTemporaries, directory, leaf)) ::close(directory);
}

// How link(2) fails: a taken name, or a file system that makes no hard
// links (FAT's EPERM, EOPNOTSUPP elsewhere), or not for this file (EPERM
// under protected_hardlinks, EMLINK when it has too many names already).
Status link_failure(Op op, const std::string& name, int err) {
  if (err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == EXDEV) {
    return Status::failure(op, Code::kNotSupported, name, err);
  }
  return posix_failure(op, name, err);
}

// flock(LOCK_EX | LOCK_NB): kLocked when another process holds it.
Status lock_exclusive(int fd, const std::string& dir) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    if (err == EWOULDBLOCK) return Status::failure(Op::kLockDirectory, Code::kLocked, dir, err);
    return posix_failure(Op::kLockDirectory, dir, err);
  }
  return Status();
}

// chdir(2) to `path` relative to `dir`: -1, with errno, on failure.
int change_directory_at(int dir, const std::string& path) {
  if (dir == AT_FDCWD) return ::chdir(path.c_str());
  if (path == ".") return ::fchdir(dir);
  const int fd = ::openat(dir, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int result = ::fchdir(fd);
  const int err = errno;
  ::close(fd);
  errno = err;
  return result;
}

class PosixLock : public Lock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override { ::close(fd_); }

 private:
  int fd_;
};

// ext4 takes big page-aligned writes faster than 64 KiB ones, since it then
// keeps the new bytes in bigger folios: a buffered writer of this block
// makes a file in little more time than a copy inside the kernel takes.
constexpr size_t kWriteBlockSize = 256 * 1024;

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~PosixFile() override { close(); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  Status read(void* buffer, size_t size, size_t& done) override {
    done = 0;
    ssize_t n;
    do {
      n = ::read(fd_, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return fail(Op::kRead, errno == EISDIR ? EACCES : errno);
    done = static_cast<size_t>(n);
    return Status();
  }

  Status write(const void* data, size_t size) override {
    grow_room(size);
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
      ssize_t n = ::write(fd_, bytes + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail(Op::kWrite, errno);
      // A write that makes no progress is a full disk that does not say so.
      if (n == 0) return Status::failure(Op::kWrite, Code::kNoSpace, name_);
      done += static_cast<size_t>(n);
    }
    return Status();
  }

  Status seek(int64_t position) override {
    in_order_ = false;
    // Writes in order from the start end here: a write after the seek must
    // not be cut off by the room set aside for them.
    if (Status s = settle_reserve(); !s.ok()) return s;
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return fail(Op::kSeek, errno);
    return Status();
  }

  Status size(int64_t& size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return fail(Op::kSize, errno);
    size = static_cast<int64_t>(st.st_size);
    return Status();
  }

  Status get_stamp(Stamp& stamp) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return fail(Op::kGetStamp, errno);
    stamp.seconds = st.st_mtim.tv_sec;
    stamp.nanoseconds = st.st_mtim.tv_nsec;
    return Status();
  }

  Status set_stamp(const Stamp& stamp) override {
    // Cutting the file afterwards would move its stamp again.
    if (Status s = settle_reserve(); !s.ok()) return s;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(stamp.seconds);
    times[1].tv_nsec = static_cast<long>(stamp.nanoseconds);
    if (::futimens(fd_, times) != 0) return fail(Op::kSetStamp, errno);
    return Status();
  }

  Status get_mode(unsigned& mode) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return fail(Op::kGetMode, errno);
    mode = static_cast<unsigned>(st.st_mode & 07777);
    return Status();
  }

  Status set_mode(unsigned mode) override {
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) return fail(Op::kSetMode, errno);
    return Status();
  }

  Status sync() override {
    if (::fsync(fd_) != 0) return fail(Op::kSync, errno);
    return Status();
  }

  // Compared ahead from the first range asked about on, and again, on the
  // same threads, from the next one asked about that the comparison does
  // not hold: starting threads anew took a millisecond.  While the other
  // file is the very one of this host that the comparison began with (its
  // number of opening says so), the host is not asked again which file its
  // descriptor holds: that took a system call for every slot.
  bool known_same(File& other, int64_t offset, int64_t other_offset, int64_t length) override {
    const int other_fd = other.host_handle();
    if (fd_ < 0 || other_fd < 0 || length <= 0) return false;
    const auto* mine = dynamic_cast<const PosixFile*>(&other);
    const uint64_t opening = mine && mine->fd_ == other_fd ? mine->opening_ : 0;
    const bool held = ahead_ && (opening != 0 && opening == ahead_opening_
                                     ? ahead_->holds(offset, other_offset, length)
                                     : ahead_->covers(other_fd, offset, other_offset, length));
    if (!held && (!ahead_ || !ahead_->restart(other_fd, offset, other_offset))) {
      ahead_.reset();
      ahead_ = ComparisonAhead::start(fd_, other_fd, offset, other_offset);
    }
    ahead_opening_ = ahead_ ? opening : 0;
    return ahead_ && ahead_->same(offset, length);
  }

  size_t write_block_size() const override { return kWriteBlockSize; }

  // Any failure is left to the caller's own copy, which then fails in the
  // read or the write that is at fault, or does not fail at all: the host
  // refuses moves between some kinds of files.
  bool transfer_to(File& out, size_t size, size_t& done) override {
    done = 0;
    const int out_fd = out.host_handle();
    if (fd_ < 0 || out_fd < 0) return false;
    ssize_t n;
    do {
      n = ::copy_file_range(fd_, nullptr, out_fd, nullptr, size, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    done = static_cast<size_t>(n);
    return true;
  }

  int host_handle() const override { return fd_; }

  Status close() override {
    ahead_.reset();
    if (fd_ < 0) return Status();
    // A file cut short of its room would end in zeros: no file at all is
    // better, and the failure says so.
    if (Status s = settle_reserve(); !s.ok()) {
      ::close(fd_);
      fd_ = -1;
      return s;
    }
    int fd = fd_;
    fd_ = -1;
    // Linux releases the descriptor even when close is interrupted;
    // retrying could close another one.
    if (::close(fd) != 0 && errno != EINTR) return fail(Op::kClose, errno);
    return Status();
  }

 private:
  Status fail(Op op, int err) const { return posix_failure(op, name_, err); }

  // A file written in order from its start, new and empty when it was
  // opened, is given room ahead of its writes once it has grown past
  // kRoomFrom: twice what it holds, again each time the writes reach it.
  // ext4 then reserves no blocks one by one as they come, which makes the
  // writes faster; files that stay small are left alone.  The room that the
  // writes have not taken goes again at the first seek, when the stamp is
  // set or the file closed: the file ends where its position then stands.
  // Nothing where the host cannot, or has not the room.  A patch of a few
  // MiB gained nothing by it, and paid the cut at its close: 0.4 ms of a
  // 4 ms /make.
  static constexpr int64_t kRoomFrom = 4 * 1024 * 1024;

  void grow_room(size_t size) {
    if (!in_order_) return;
    const int64_t before = written_;
    written_ += static_cast<int64_t>(size);
    if (written_ <= room_ || written_ < kRoomFrom) return;
    if (room_ == 0) {
      struct stat st;
      if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != before ||
          ::lseek(fd_, 0, SEEK_CUR) != before) {
        in_order_ = false;
        return;
      }
    }
    const int64_t room = 2 * written_;
    if (::fallocate(fd_, 0, 0, static_cast<off_t>(room)) == 0) {
      reserved_ = true;
      room_ = room;
      return;
    }
    // A full disk may have let part of it be set aside.
    in_order_ = false;
    if (::ftruncate(fd_, static_cast<off_t>(before)) != 0) reserved_ = true;
  }

  // Cuts a file with room set aside to where its position stands.
  Status settle_reserve() {
    in_order_ = false;
    if (!reserved_) return Status();
    reserved_ = false;
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    struct stat st;
    if (end < 0 || ::fstat(fd_, &st) != 0) return fail(Op::kClose, errno);
    if (st.st_size > end && ::ftruncate(fd_, end) != 0) return fail(Op::kClose, errno);
    return Status();
  }

  int fd_;
  std::unique_ptr<ComparisonAhead> ahead_;  // reads fd_: reset before it closes
  uint64_t ahead_opening_ = 0;  // the other file's opening_, 0 where not one of these
  // Counts the files opened in this process: never the same for two.
  static inline std::atomic<uint64_t> openings_{0};
  const uint64_t opening_ = ++openings_;
  bool reserved_ = false;  // room set aside that writes have not yet taken
  bool in_order_ = true;   // every call so far a write, from the start
  int64_t written_ = 0;    // by those writes
  int64_t room_ = 0;       // the size that room was set aside to
  std::string name_;
};

}  // namespace

std::string PosixFileSystem::path(const std::string& name) const {
  if (root_.empty() || (!name.empty() && name[0] == '/')) return name;
  return name.empty() ? root_ : join_path(root_, name, '/');
}

PosixFileSystem::Where PosixFileSystem::where(const std::string& name) const {
  const Held* found = nullptr;
  std::string rest;
  for (const Held& held : held_) {
    std::string inside;
    if ((!found || held.name.size() > found->name.size()) && beneath(held.name, name, inside)) {
      found = &held;
      rest = std::move(inside);
    }
  }
  if (found) return Where{found->fd, rest};
  return Where{AT_FDCWD, path(name)};
}

Status PosixFileSystem::open_file(Op op, const std::string& name, int flags, unsigned mode, FilePtr& file) {
  const Where w = where(name);
  int fd;
  do {
    fd = ::openat(w.dir, w.name.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure_on_path(op, name, w.dir, w.name, errno);
  file = std::make_unique<PosixFile>(fd, name);
  return Status();
}

Status PosixFileSystem::open_read(const std::string& name, FilePtr& file) {
  const Where w = where(name);
  // Without blocking, so that a FIFO of that name cannot hang the open.
  int fd;
  do {
    fd = ::openat(w.dir, w.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure_on_path(Op::kOpenRead, name, w.dir, w.name, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // DOS opens no directory, and no device, for reading.
    return Status::failure(Op::kOpenRead, Code::kAccessDenied, name, EACCES);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file = std::make_unique<PosixFile>(fd, name);
  return Status();
}

Status PosixFileSystem::open_update(const std::string& name, FilePtr& file) {
  return open_file(Op::kOpenUpdate, name, O_RDWR, 0, file);
}

Status PosixFileSystem::create(const std::string& name, unsigned mode, FilePtr& file) {
  // DOS empties no read-only file, whoever asks (root could write it here),
  // and a FIFO or a device is no file to empty: opening one to write would
  // wait for a reader, or write somewhere else.
  const Where w = where(name);
  struct stat st;
  if (::fstatat(w.dir, w.name.c_str(), &st, 0) == 0 && (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))) {
    return Status::failure(Op::kCreate, Code::kAccessDenied, name, S_ISDIR(st.st_mode) ? EISDIR : EACCES);
  }
  return open_file(Op::kCreate, name, O_WRONLY | O_CREAT | O_TRUNC, mode, file);
}

Status PosixFileSystem::create_new(const std::string& name, unsigned mode, FilePtr& file) {
  Status s = open_file(Op::kCreateNew, name, O_WRONLY | O_CREAT | O_EXCL, mode, file);
  // DOS refuses to create over a directory with "access denied".  A link,
  // even to a directory, is an entry of its own that the name already
  // names, as a file is.
  const Where w = where(name);
  struct stat st;
  if (s.code() == Code::kExists && ::fstatat(w.dir, w.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(st.st_mode)) {
    return Status::failure(Op::kCreateNew, Code::kAccessDenied, name, EISDIR);
  }
  return s;
}

Status PosixFileSystem::create_temporary(const std::string& beside, unsigned mode, FilePtr& file,
                                         std::string& name) {
  // Room for ".", ".tmp", a process id and a serial number within NAME_MAX.
  constexpr size_t kLongestBase = 200;
  static unsigned serial = 0;
  size_t slash = beside.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : beside.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? beside : beside.substr(slash + 1);
  if (base.size() > kLongestBase) base.resize(kLongestBase);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = dir + "." + base + ".tmp" + decimal(::getpid()) + "-" + decimal(serial++);
    const Where w = where(name);
    hold(w.dir, w.name);
    Status s = open_file(Op::kCreateTemporary, name, O_WRONLY | O_CREAT | O_EXCL, mode, file);
    if (s.ok()) return s;
    forget_temporary(name);
    // A leftover of an earlier process that had our id.
    if (s.code() != Code::kExists) return s;
  }
  return Status::failure(Op::kCreateTemporary, Code::kExists, beside, EEXIST);
}

Status PosixFileSystem::stat(const std::string& name, FileInfo& info) {
  const Where w = where(name);
  struct stat st;
  if (::fstatat(w.dir, w.name.c_str(), &st, 0) != 0) return failure_on_path(Op::kStat, name, w.dir, w.name, errno);
  info = info_of(st, last_component(path(name)));
  struct stat own;
  info.link = ::fstatat(w.dir, w.name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
  return Status();
}

Status PosixFileSystem::stat_entry(const std::string& name, FileInfo& info) {
  const Where w = where(name);
  struct stat st;
  if (::fstatat(w.dir, w.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return failure_on_path(Op::kStatEntry, name, w.dir, w.name, errno);
  }
  info = info_of(st, last_component(path(name)));
  return Status();
}

bool PosixFileSystem::exists(const std::string& name) {
  const Where w = where(name);
  struct stat st;
  return ::fstatat(w.dir, w.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Status PosixFileSystem::list(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  const Where w = where(dir);
  int fd;
  do {
    fd = ::openat(w.dir, w.name.empty() ? "." : w.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return posix_failure(Op::kList, dir, errno);
  std::unique_ptr<DIR, int (*)(DIR*)> d(::fdopendir(fd), ::closedir);
  if (!d) {
    const int err = errno;
    ::close(fd);
    return posix_failure(Op::kList, dir, err);
  }
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d.get());
    if (!e) {
      // A listing cut short may have missed a name.
      if (errno != 0) return posix_failure(Op::kList, dir, errno);
      return Status();
    }
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
}

Status PosixFileSystem::rename(const std::string& from, const std::string& to) {
  const Where wf = where(from), wt = where(to);
  if (::renameat(wf.dir, wf.name.c_str(), wt.dir, wt.name.c_str()) != 0) return posix_failure(Op::kRename, from, errno);
  forget_temporary(from);
  return Status();
}

Status PosixFileSystem::rename_new(const std::string& from, const std::string& to) {
  const Where wf = where(from), wt = where(to);
  if (::renameat2(wf.dir, wf.name.c_str(), wt.dir, wt.name.c_str(), RENAME_NOREPLACE) == 0) {
    forget_temporary(from);
    return Status();
  }
  int err = errno;
  // EINVAL: a file system that takes no flags; ENOSYS: a kernel without the
  // call.  A link fails on a taken name as well, and the old name then goes.
  if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) return posix_failure(Op::kRenameNew, from, err);
  if (::linkat(wf.dir, wf.name.c_str(), wt.dir, wt.name.c_str(), 0) != 0) {
    return link_failure(Op::kRenameNew, from, errno);
  }
  if (::unlinkat(wf.dir, wf.name.c_str(), 0) == 0) forget_temporary(from);
  return Status();
}

Status PosixFileSystem::replace_saved(const std::string& from, const std::string& to, const FileInfo& saved,
                                      bool& displaced) {
  displaced = false;
  const Where wf = where(from), wt = where(to);
  struct stat st;
  if (::fstatat(wt.dir, wt.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) {
    return rename(from, to);
  }
  // No handler of an ending signal runs between the exchange and the look at
  // what it brought out under `from`: it would remove a file that another
  // program saved, as if it were the temporary.
  sigset_t all, was;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &was);
  if (::renameat2(wf.dir, wf.name.c_str(), wt.dir, wt.name.c_str(), RENAME_EXCHANGE) != 0) {
    ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
    return rename(from, to);
  }
  struct stat out;
  const bool known = ::fstatat(wf.dir, wf.name.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0;
  if (!known || (!S_ISDIR(out.st_mode) && (static_cast<uint64_t>(out.st_dev) != saved.device ||
                                           static_cast<uint64_t>(out.st_ino) != saved.inode))) {
    forget_temporary(from);
    ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
    displaced = true;
    return Status();
  }
  ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
  // The saved file, which has its other name; a directory that took the
  // place of `to` meanwhile cannot be removed, and goes back.
  if (::unlinkat(wf.dir, wf.name.c_str(), 0) != 0) {
    const int err = errno;
    ::renameat2(wf.dir, wf.name.c_str(), wt.dir, wt.name.c_str(), RENAME_EXCHANGE);
    return posix_failure(Op::kRename, from, err);
  }
  forget_temporary(from);
  return Status();
}

Status PosixFileSystem::link_new(const std::string& from, const std::string& to) {
  const Where wf = where(from), wt = where(to);
  if (::linkat(wf.dir, wf.name.c_str(), wt.dir, wt.name.c_str(), 0) != 0) {
    return link_failure(Op::kLinkNew, from, errno);
  }
  return Status();
}

Status PosixFileSystem::remove(const std::string& name) {
  const Where w = where(name);
  if (::unlinkat(w.dir, w.name.c_str(), 0) != 0) return posix_failure(Op::kRemove, name, errno);
  forget_temporary(name);
  return Status();
}

Status PosixFileSystem::change_directory(const std::string& dir) {
  if (dir.empty()) return Status::failure(Op::kChangeDirectory, Code::kPathNotFound, dir);
  const Where w = where(dir);
  if (change_directory_at(w.dir, w.name) != 0) {
    if (errno == ENOENT) return Status::failure(Op::kChangeDirectory, Code::kPathNotFound, dir, errno);
    return posix_failure(Op::kChangeDirectory, dir, errno);
  }
  return Status();
}

Status PosixFileSystem::lock_directory(const std::string& dir, LockPtr& lock) {
  const Where w = where(dir);
  int fd;
  do {
    fd = ::openat(w.dir, w.name.empty() ? "." : w.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure_on_path(Op::kLockDirectory, dir, w.dir, w.name, errno);
  if (Status s = lock_exclusive(fd, dir); !s.ok()) {
    ::close(fd);
    return s;
  }
  lock = std::make_unique<PosixLock>(fd);
  return Status();
}

// Names beneath the held directory go to its descriptor until the hold is
// let go; the lock goes with the descriptor.
class HeldDirectory : public Lock {
 public:
  HeldDirectory(PosixFileSystem& files, int fd) : files_(files), fd_(fd) {}
  ~HeldDirectory() override {
    auto& held = files_.held_;
    for (auto it = held.begin(); it != held.end(); ++it) {
      if (it->fd == fd_) {
        held.erase(it);
        break;
      }
    }
    ::close(fd_);
  }

 private:
  PosixFileSystem& files_;
  int fd_;
};

Status PosixFileSystem::hold_directory(const std::string& dir, LockPtr& hold) {
  if (dir.empty()) return lock_directory(dir, hold);
  const Where w = where(dir);
  int fd;
  do {
    fd = ::openat(w.dir, w.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // A directory that may be entered but not read is held all the same; it
  // cannot be locked.
  if (fd < 0 && errno == EACCES) fd = ::openat(w.dir, w.name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure_on_path(Op::kLockDirectory, dir, w.dir, w.name, errno);
  Status locked = lock_exclusive(fd, dir);
  if (locked.code() == Code::kLocked) {
    ::close(fd);
    return locked;
  }
  std::string name = dir;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  held_.push_back(Held{std::move(name), fd});
  hold = std::make_unique<HeldDirectory>(*this, fd);
  return locked;
}

}  // namespace platform
