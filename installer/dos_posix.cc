// The host layer on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>

#include "installer/dos.h"
#include "platform/wildcard.h"
#include "platform/name_case.h"
#include "platform/spawn.h"

namespace dos {

namespace {

// The result is never empty, so error_for can stat it as it is: "a/b" gives "a", "/a" gives "/",
// "a" gives ".".
std::string parent_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A link to a directory counts, since stat follows it; a stat that fails for whatever reason reads
// as no directory.
bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// DOS tells a missing file (2) from a missing directory on its way (3).
int error_for(int err, const std::string& path) {
  // For "nowhere/missing" the parent "nowhere" is no directory, so the code is path-not-found; for
  // "missing" the parent is "." and errno's own mapping stands. The caller's errno arrives as a
  // copy, before the stat here can overwrite it.
  if (err == ENOENT && !is_directory(parent_of(path))) return platform::kDosPathNotFound;
  return platform::dos_error_from_errno(err);
}

// The last component of a path, trailing slashes ignored.
std::string last_component(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // "SUB/" has become "SUB" by now; "/" alone is kept by the loop and gives an empty name.
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

uint8_t attributes_of(const struct stat& st, const std::string& name) {
  uint8_t attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    attributes |= kDirectory;
  } else if (S_ISREG(st.st_mode)) {
    attributes |= kArchive;
  } else {
    // FIFOs, devices and links with no target end up here, so a search shows them only when its
    // mask has kSystem.
    attributes |= kSystem;
  }
  // The owner's write bit decides, not what this process may do, so the answer is the same for
  // root.
  if (!(st.st_mode & S_IWUSR)) attributes |= kReadOnly;
  // The entries "." and ".." are not hidden, though they begin with a dot.
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= kHidden;
  return attributes;
}

// A directory that could not be listed may hold a case variant of the name
// unseen; a file made there could stand beside it, so none is made.
int refuse_beside_unseen(int listing_error) { return platform::dos_error_from_errno(listing_error); }

// Keeps no state of its own: a Handle is the file descriptor itself, and the caller must close it.
// Methods return 0 or a DOS code, and a handle is set on success alone.
class PosixFiles : public Files {
 public:
  int open_read(const std::string& name, Handle& handle) override {
    std::string path = platform::resolve_path(name);
    // Non-blocking, so that a FIFO of that name cannot hang the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return error_for(errno, path);
    struct stat st;
    // Checked on the open descriptor rather than the name, so the file tested is the file that
    // will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return platform::kDosAccessDenied;  // DOS opens no directory for reading
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle = fd;
    return 0;
  }

  int create(const std::string& name, unsigned execute_bits, Handle& handle) override {
    int unseen = 0;
    std::string path = platform::resolve_path(name, &unseen);
    if (unseen) return refuse_beside_unseen(unseen);
    // Permission bits other than execute are dropped: 0755 becomes 0111.
    execute_bits &= 0111;
    struct stat st;
    // Must be asked before the open, after which the file exists either way. The old mode in st is
    // needed again for the fchmod.
    bool existed = ::stat(path.c_str(), &st) == 0;
    // DOS refuses to create over a read-only file, whoever asks; root would not.
    if (existed && (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))) {
      return platform::kDosAccessDenied;
    }
    // The mode given here, less the umask, applies to a new file; an existing one keeps its old
    // mode through the open. Hence the fchmod below: an old 0700 with execute_bits 0 becomes 0600.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666 | execute_bits);
    if (fd < 0) return error_for(errno, path);
    // An emptied file becomes a plain one with the new execute bits.
    if (existed) ::fchmod(fd, (st.st_mode & 0666) | execute_bits);
    handle = fd;
    return 0;
  }

  int create_new(const std::string& name, unsigned execute_bits, Handle& handle) override {
    int unseen = 0;
    std::string path = platform::resolve_path(name, &unseen);
    if (unseen) return refuse_beside_unseen(unseen);
    struct stat st;
    // lstat sees a link even when its target is missing, so a dangling link counts as a file that
    // exists.
    if (::lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? platform::kDosAccessDenied : kFileExists;
    // O_EXCL covers the time since the lstat: a file that appeared meanwhile is left alone and
    // gives kFileExists too.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666 | (execute_bits & 0111));
    if (fd < 0) return errno == EEXIST ? kFileExists : error_for(errno, path);
    handle = fd;
    return 0;
  }

  // One successful read may bring fewer bytes than asked for; 0 returned with done at 0 is the end
  // of the file when count is not zero.
  int read(Handle handle, void* buffer, size_t count, size_t& done) override {
    done = 0;
    ssize_t n;
    do {
      n = ::read(handle, buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return platform::dos_error_from_errno(errno == EISDIR ? EACCES : errno);
    done = static_cast<size_t>(n);
    return 0;
  }

  // A return of 0 does not mean that all was written: the caller must compare done with count. If
  // 60 of 100 bytes go out and the disk is then full, done is 60 and the result is 0.
  int write(Handle handle, const void* buffer, size_t count, size_t& done) override {
    done = 0;
    const char* bytes = static_cast<const char*>(buffer);
    while (done < count) {
      ssize_t n = ::write(handle, bytes + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      // A full disk is a short count, as DOS reports it, not an error; a
      // file that may grow no further (the size limit) is the same case.
      if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) return 0;
      if (n < 0) return platform::dos_error_from_errno(errno);
      if (n == 0) return 0;
      done += static_cast<size_t>(n);
    }
    return 0;
  }

  int close(Handle handle) override {
    // Linux releases the descriptor even when close is interrupted.
    if (::close(handle) != 0 && errno != EINTR) return platform::dos_error_from_errno(errno);
    return 0;
  }

  int get_attributes(const std::string& name, uint8_t& attributes) override {
    std::string path = platform::resolve_path(name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return error_for(errno, path);
    // The resolved name is used, so the leading dot is looked for in the name on disk; the other
    // attributes are those of a link's target.
    attributes = attributes_of(st, last_component(path));
    return 0;
  }

  int get_stamp(Handle handle, Stamp& stamp) override {
    struct stat st;
    if (::fstat(handle, &st) != 0) return platform::dos_error_from_errno(errno);
    stamp.seconds = st.st_mtim.tv_sec;
    stamp.nanoseconds = st.st_mtim.tv_nsec;
    return 0;
  }

  int set_stamp(Handle handle, const Stamp& stamp) override {
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is. Set the stamp after the last write, since a later write
    // would renew the modification time.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(stamp.seconds);
    times[1].tv_nsec = static_cast<long>(stamp.nanoseconds);
    if (::futimens(handle, times) != 0) return platform::dos_error_from_errno(errno);
    return 0;
  }

  int get_execute_bits(Handle handle, unsigned& execute_bits) override {
    struct stat st;
    if (::fstat(handle, &st) != 0) return platform::dos_error_from_errno(errno);
    execute_bits = st.st_mode & 0111;
    return 0;
  }

  // The inode number is unique within one device only, so both are needed to tell whether two
  // names lead to the same file.
  int get_identity(const std::string& name, FileIdentity& identity) override {
    std::string path = platform::resolve_path(name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return error_for(errno, path);
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    return 0;
  }
};

// find_first reads the whole directory into FindData and find_next hands out the entries from
// there. No directory stays open between calls, searches with separate FindData do not disturb
// each other, and files made during a search do not turn up in it.
class PosixSearch : public DirectorySearch {
 public:
  int find_first(const std::string& pattern, uint8_t mask, FindData& data) override {
    data = FindData{};
    size_t slash = pattern.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    std::string name_pattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (slash != std::string::npos) dir = platform::resolve_path(dir);
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return errno == ENOENT ? platform::kDosPathNotFound : platform::dos_error_from_errno(errno);
    std::vector<std::string> names;
    std::vector<uint8_t> attributes;
    const uint8_t hidden_kinds = kHidden | kSystem | kDirectory;
    while (const dirent* e = ::readdir(d.get())) {
      std::string name = e->d_name;
      if (!platform::wildcard_matches(name_pattern, name)) continue;
      std::string path = dir + (dir.back() == '/' ? "" : "/") + name;
      struct stat st;
      // A link without a target is described by itself; an entry that has vanished since readdir
      // fails both calls and is left out.
      if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) continue;
      uint8_t a = attributes_of(st, name);
      // An entry needs each of its hidden kinds in the mask: a hidden directory shows only with
      // both kHidden and kDirectory. Read-only and archive never keep an entry out.
      if (a & hidden_kinds & ~mask) continue;
      names.push_back(std::move(name));
      attributes.push_back(a);
    }
    // The host's directory order means nothing; byte order keeps runs reproducible.
    std::vector<size_t> order(names.size());
    // Positions are sorted instead of names, so that each name keeps its attributes: "b.art",
    // "B.ART" gives the order 1, 0.
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
    for (size_t i : order) {
      data.pending_names.push_back(names[i]);
      data.pending_attributes.push_back(attributes[i]);
    }
    return find_next(data);
  }

  // At the end data is left unchanged, so further calls give kNoMoreFiles again.
  int find_next(FindData& data) override {
    if (data.next >= data.pending_names.size()) return kNoMoreFiles;
    data.name = data.pending_names[data.next];
    data.attributes = data.pending_attributes[data.next];
    ++data.next;
    return 0;
  }
};

// The current directory belongs to the whole process, so relative names given to the other
// services start from the new one afterwards.
class PosixDirectory : public Directory {
 public:
  int change_directory(const std::string& path) override {
    if (path.empty()) return platform::kDosPathNotFound;
    std::string resolved = platform::resolve_path(path);
    if (::chdir(resolved.c_str()) != 0) {
      return errno == ENOENT ? platform::kDosPathNotFound : platform::dos_error_from_errno(errno);
    }
    return 0;
  }
};

// Runs of separators make no empty words, and quotes have no meaning: "/c  X" gives "/c" and "X".
std::vector<std::string> words_of(const std::string& tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no certain content, so it is cleared before the next word.
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

class PosixLoader : public Loader {
 public:
  int execute(const std::string& program, const std::string& command_tail) override {
    std::string path = platform::resolve_path(program);
    // posix_spawn takes a name without a "/" as it stands, relative to the
    // current directory, as DOS takes a bare name.
    if (path.find('/') == std::string::npos) path = "./" + path;
    std::vector<std::string> words = words_of(command_tail);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    // argv points into words and program, so neither may change until the spawn has returned.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    // As system() does: Ctrl-C reaches the child only.
    int status = 0;
    const int err = platform::spawn_and_wait(path, argv.data(), status);
    // Tells whether the program could be run; the child's own exit status is not passed on.
    return err == 0 ? 0 : error_for(err, path);
  }
};

class PosixEnvironment : public Environment {
 public:
  std::string path() override {
    const char* value = std::getenv("PATH");
    // An unset PATH becomes an empty string, as a std::string must not be made from a null
    // pointer.
    return value ? value : "";
  }
};

}  // namespace

// Built on the first call and shared by all later ones. The five parts stand before services, so
// they are made before it and outlive it.
Services& posix_services() {
  static PosixFiles files;
  static PosixSearch search;
  static PosixDirectory directory;
  static PosixLoader loader;
  static PosixEnvironment environment;
  static Services services{files, search, directory, loader, environment};
  return services;
}

}  // namespace dos
