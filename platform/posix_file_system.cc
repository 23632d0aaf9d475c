#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/posix_error.h"
#include "platform/posix_range_compare.h"
#include "platform/text.h"

namespace platform {

namespace {

std::string parent_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// DOS tells a missing file (2) from a missing directory on its way (3).
// `path` is where the host looked, `name` what the caller asked for.
Status failure_on_path(Op op, const std::string& name, const std::string& path, int err) {
  if (err == ENOENT && !is_directory(parent_of(path))) {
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

// The temporaries that an ending signal must not leave behind, by absolute
// path, for remove_temporaries_on_signal.  The installer has one at a time; a
// few slots are spare.  A slot's path is in place before the slot is marked
// used, and the mark goes only after the rename or removal, so that a
// handler never reads a half-written path and at worst removes a name that
// is already gone (a name with our process id in it, which nobody else
// makes).
constexpr int kTemporarySlots = 4;
struct TemporarySlot {
  char path[PATH_MAX];
  volatile sig_atomic_t used;
};
TemporarySlot g_temporaries[kTemporarySlots];

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[PATH_MAX];
  if (!::getcwd(here, sizeof here)) return path;
  return join_path(here, path, '/');
}

void watch_temporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  for (TemporarySlot& slot : g_temporaries) {
    if (slot.used) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return;
  }
}

void unwatch_temporary(const std::string& path) {
  for (TemporarySlot& slot : g_temporaries) {
    if (slot.used && path == slot.path) slot.used = 0;
  }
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

  std::unique_ptr<RangeComparison> compare_ranges(File& other, const RangePair* pairs, size_t count) override {
    const int other_fd = other.host_handle();
    if (fd_ < 0 || other_fd < 0) return nullptr;
    return compare_in_parallel(fd_, other_fd, pairs, count);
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

  void reserve(int64_t size) override {
    struct stat st;
    if (fd_ < 0 || size <= 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return;
    if (::fallocate(fd_, 0, 0, static_cast<off_t>(size)) == 0) {
      reserved_ = true;
      return;
    }
    // A full disk may have let part of it be set aside.
    if (::ftruncate(fd_, 0) != 0) reserved_ = true;
  }

  Status close() override {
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

  // Cuts a file with room set aside to where its position stands.
  Status settle_reserve() {
    if (!reserved_) return Status();
    reserved_ = false;
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    struct stat st;
    if (end < 0 || ::fstat(fd_, &st) != 0) return fail(Op::kClose, errno);
    if (st.st_size > end && ::ftruncate(fd_, end) != 0) return fail(Op::kClose, errno);
    return Status();
  }

  int fd_;
  bool reserved_ = false;  // room set aside that writes have not yet taken
  std::string name_;
};

}  // namespace

std::string PosixFileSystem::path(const std::string& name) const {
  if (root_.empty() || (!name.empty() && name[0] == '/')) return name;
  return name.empty() ? root_ : join_path(root_, name, '/');
}

Status PosixFileSystem::open_file(Op op, const std::string& name, int flags, unsigned mode, FilePtr& file) {
  std::string p = path(name);
  int fd;
  do {
    fd = ::open(p.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure_on_path(op, name, p, errno);
  file = std::make_unique<PosixFile>(fd, name);
  return Status();
}

Status PosixFileSystem::open_read(const std::string& name, FilePtr& file) {
  std::string p = path(name);
  // Without blocking, so that a FIFO of that name cannot hang the open.
  int fd;
  do {
    fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure_on_path(Op::kOpenRead, name, p, errno);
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
  struct stat st;
  if (::stat(path(name).c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))) {
    return Status::failure(Op::kCreate, Code::kAccessDenied, name, S_ISDIR(st.st_mode) ? EISDIR : EACCES);
  }
  return open_file(Op::kCreate, name, O_WRONLY | O_CREAT | O_TRUNC, mode, file);
}

Status PosixFileSystem::create_new(const std::string& name, unsigned mode, FilePtr& file) {
  Status s = open_file(Op::kCreateNew, name, O_WRONLY | O_CREAT | O_EXCL, mode, file);
  // DOS refuses to create over a directory with "access denied".  A link,
  // even to a directory, is an entry of its own that the name already
  // names, as a file is.
  struct stat st;
  if (s.code() == Code::kExists && ::lstat(path(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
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
    // Watched before it exists: a signal just after the open must find it.
    const std::string watched = absolute(path(name));
    watch_temporary(watched);
    Status s = open_file(Op::kCreateTemporary, name, O_WRONLY | O_CREAT | O_EXCL, mode, file);
    if (s.ok()) return s;
    unwatch_temporary(watched);
    // A leftover of an earlier process that had our id.
    if (s.code() != Code::kExists) return s;
  }
  return Status::failure(Op::kCreateTemporary, Code::kExists, beside, EEXIST);
}

Status PosixFileSystem::stat(const std::string& name, FileInfo& info) {
  std::string p = path(name);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return failure_on_path(Op::kStat, name, p, errno);
  info = info_of(st, last_component(p));
  struct stat own;
  info.link = ::lstat(p.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
  return Status();
}

Status PosixFileSystem::stat_entry(const std::string& name, FileInfo& info) {
  std::string p = path(name);
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return failure_on_path(Op::kStatEntry, name, p, errno);
  info = info_of(st, last_component(p));
  return Status();
}

bool PosixFileSystem::exists(const std::string& name) {
  struct stat st;
  return ::lstat(path(name).c_str(), &st) == 0;
}

Status PosixFileSystem::list(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  std::string p = path(dir);
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(p.empty() ? "." : p.c_str()), ::closedir);
  if (!d) return posix_failure(Op::kList, dir, errno);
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
  std::string f = path(from);
  if (::rename(f.c_str(), path(to).c_str()) != 0) return posix_failure(Op::kRename, from, errno);
  unwatch_temporary(absolute(f));
  return Status();
}

Status PosixFileSystem::rename_new(const std::string& from, const std::string& to) {
  std::string f = path(from), t = path(to);
  if (::renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) == 0) {
    unwatch_temporary(absolute(f));
    return Status();
  }
  int err = errno;
  // EINVAL: a file system that takes no flags; ENOSYS: a kernel without the
  // call.  A link fails on a taken name as well, and the old name then goes.
  if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) return posix_failure(Op::kRenameNew, from, err);
  if (::link(f.c_str(), t.c_str()) != 0) return link_failure(Op::kRenameNew, from, errno);
  if (::unlink(f.c_str()) == 0) unwatch_temporary(absolute(f));
  return Status();
}

Status PosixFileSystem::replace_saved(const std::string& from, const std::string& to) {
  std::string f = path(from), t = path(to);
  struct stat st;
  if (::lstat(t.c_str(), &st) != 0 || S_ISDIR(st.st_mode) ||
      ::renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_EXCHANGE) != 0) {
    return rename(from, to);
  }
  // `from` names the old file now, which has its other name; a directory
  // that took the place of `to` meanwhile cannot be removed, and goes back.
  if (::unlink(f.c_str()) != 0) {
    const int err = errno;
    ::renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_EXCHANGE);
    return posix_failure(Op::kRename, from, err);
  }
  unwatch_temporary(absolute(f));
  return Status();
}

Status PosixFileSystem::link_new(const std::string& from, const std::string& to) {
  if (::link(path(from).c_str(), path(to).c_str()) != 0) return link_failure(Op::kLinkNew, from, errno);
  return Status();
}

Status PosixFileSystem::remove(const std::string& name) {
  std::string p = path(name);
  if (::unlink(p.c_str()) != 0) return posix_failure(Op::kRemove, name, errno);
  unwatch_temporary(absolute(p));
  return Status();
}

Status PosixFileSystem::change_directory(const std::string& dir) {
  if (dir.empty()) return Status::failure(Op::kChangeDirectory, Code::kPathNotFound, dir);
  std::string p = path(dir);
  if (::chdir(p.c_str()) != 0) {
    if (errno == ENOENT) return Status::failure(Op::kChangeDirectory, Code::kPathNotFound, dir, errno);
    return posix_failure(Op::kChangeDirectory, dir, errno);
  }
  return Status();
}

Status PosixFileSystem::lock_directory(const std::string& dir, LockPtr& lock) {
  std::string p = path(dir);
  int fd;
  do {
    fd = ::open(p.empty() ? "." : p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure_on_path(Op::kLockDirectory, dir, p, errno);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Status::failure(Op::kLockDirectory, Code::kLocked, dir, err);
    return posix_failure(Op::kLockDirectory, dir, err);
  }
  lock = std::make_unique<PosixLock>(fd);
  return Status();
}

void remove_temporaries_on_signal() {
  for (TemporarySlot& slot : g_temporaries) {
    if (slot.used) ::unlink(slot.path);
  }
}

}  // namespace platform
