#include "platform/win32_file_system.h"

#include <windows.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/temporaries.h"
#include "platform/text.h"
#include "platform/win32_error.h"
#include "platform/win32_text.h"

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A FILETIME counts 100 ns from 1601; a Stamp counts from 1970, as on POSIX,
// so that a stamp means the same moment on every host.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

Stamp stamp_of(const FILETIME& time) {
  const int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  Stamp stamp;
  stamp.seconds = ticks / 10000000 - kSecondsFrom1601To1970;
  stamp.nanoseconds = (ticks % 10000000) * 100;
  return stamp;
}

FILETIME filetime_of(const Stamp& stamp) {
  const uint64_t ticks =
      static_cast<uint64_t>((stamp.seconds + kSecondsFrom1601To1970) * 10000000 + stamp.nanoseconds / 100);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

// Windows keeps no permission bits: they are made up from the read-only
// attribute, as on DOS.
unsigned mode_of(DWORD attributes) {
  unsigned mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) mode |= 0111;
  return mode;
}

DWORD attributes_for_new_file(unsigned mode) {
  return (mode & 0200) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

FileInfo info_of(const BY_HANDLE_FILE_INFORMATION& found) {
  const DWORD a = found.dwFileAttributes;
  FileInfo info;
  info.attributes = static_cast<uint8_t>(
      a & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  if (a & FILE_ATTRIBUTE_DIRECTORY) {
    info.kind = EntryKind::kDirectory;
    info.attributes |= kDirectory;
  } else if (a & (FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) {
    info.attributes |= kSystem;
  } else {
    info.kind = EntryKind::kFile;
  }
  info.mode = mode_of(a);
  info.size = static_cast<int64_t>((static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
  info.device = found.dwVolumeSerialNumber;
  info.inode = (static_cast<uint64_t>(found.nFileIndexHigh) << 32) | found.nFileIndexLow;
  return info;
}

// The volume serial number of the volume that holds the file open at
// `handle`, asked of Windows once for each volume (known by its device's
// name): under wine each ask took 0.55 ms, most of a stat.  Zero when
// Windows does not say.
DWORD volume_serial(HANDLE handle) {
  static SRWLOCK lock = SRWLOCK_INIT;
  static std::vector<std::pair<std::wstring, DWORD>> known;
  wchar_t final_path[1024];
  const DWORD n = ::GetFinalPathNameByHandleW(handle, final_path, 1024, VOLUME_NAME_NT);
  // "\Device\HarddiskVolume2\...": the device is the first two components.
  const std::wstring_view path(final_path, n < 1024 ? n : 0);
  const size_t end = path.size() > 1 ? path.find(L'\\', path.find(L'\\', 1) + 1) : std::wstring_view::npos;
  const std::wstring device(path.substr(0, end));
  if (!device.empty()) {
    ::AcquireSRWLockShared(&lock);
    for (const auto& [name, serial] : known) {
      if (name == device) {
        ::ReleaseSRWLockShared(&lock);
        return serial;
      }
    }
    ::ReleaseSRWLockShared(&lock);
  }
  DWORD serial = 0;
  if (!::GetVolumeInformationByHandleW(handle, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return 0;
  if (!device.empty()) {
    ::AcquireSRWLockExclusive(&lock);
    known.emplace_back(device, serial);
    ::ReleaseSRWLockExclusive(&lock);
  }
  return serial;
}

// What GetFileInformationByHandle tells (attributes, size, volume serial
// number, file index), without its ask for the volume's serial number each
// time: the index through NtQueryInformationFile, which ntdll (in every
// process) has, found at run time so that the programs import only KERNEL32
// and msvcrt; GetFileInformationByHandle itself where that fails.
bool file_information(HANDLE handle, BY_HANDLE_FILE_INFORMATION& found) {
  using Query = LONG(WINAPI*)(HANDLE, void* status, void* information, ULONG length, int kind);
  static const Query query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile")));
  constexpr int kFileInternalInformation = 6;
  struct {
    void* pointer;
    ULONG_PTR information;
  } status{};
  LARGE_INTEGER index{};
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (query == nullptr || query(handle, &status, &index, sizeof index, kFileInternalInformation) < 0 ||
      !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      !::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
    return ::GetFileInformationByHandle(handle, &found);
  }
  const DWORD serial = volume_serial(handle);
  if (serial == 0) return ::GetFileInformationByHandle(handle, &found);
  found = BY_HANDLE_FILE_INFORMATION{};
  found.dwFileAttributes = basic.FileAttributes;
  found.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(standard.EndOfFile.QuadPart) >> 32);
  found.nFileSizeLow = static_cast<DWORD>(standard.EndOfFile.QuadPart);
  found.dwVolumeSerialNumber = serial;
  found.nFileIndexHigh = static_cast<DWORD>(static_cast<uint64_t>(index.QuadPart) >> 32);
  found.nFileIndexLow = static_cast<DWORD>(index.QuadPart);
  found.nNumberOfLinks = standard.NumberOfLinks;
  return true;
}

DWORD attributes_at(const std::string& path) { return ::GetFileAttributesW(wide(path).c_str()); }

bool is_directory_at(const std::string& path) {
  const DWORD a = attributes_at(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

class Win32Lock : public Lock {
 public:
  explicit Win32Lock(HANDLE handle) : handle_(handle) {}
  ~Win32Lock() override { ::CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

class Win32File : public File {
 public:
  Win32File(HANDLE handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  ~Win32File() override { close(); }

  Status read(void* buffer, size_t size, size_t& done) override {
    done = 0;
    DWORD got = 0;
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!::ReadFile(handle_, buffer, want, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return Status();
      return fail(Op::kRead, error);
    }
    done = got;
    return Status();
  }

  Status write(const void* data, size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!::WriteFile(handle_, bytes, chunk, &written, nullptr)) return fail(Op::kWrite, ::GetLastError());
      // A write that makes no progress is a full disk that does not say so.
      if (written == 0) return Status::failure(Op::kWrite, Code::kNoSpace, name_);
      bytes += written;
      size -= written;
    }
    return Status();
  }

  Status seek(int64_t position) override {
    LARGE_INTEGER to;
    to.QuadPart = position;
    if (!::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN)) return fail(Op::kSeek, ::GetLastError());
    return Status();
  }

  Status size(int64_t& size) override {
    LARGE_INTEGER found;
    if (!::GetFileSizeEx(handle_, &found)) return fail(Op::kSize, ::GetLastError());
    size = found.QuadPart;
    return Status();
  }

  Status get_stamp(Stamp& stamp) override {
    FILETIME written;
    if (!::GetFileTime(handle_, nullptr, nullptr, &written)) return fail(Op::kGetStamp, ::GetLastError());
    stamp = stamp_of(written);
    return Status();
  }

  Status set_stamp(const Stamp& stamp) override {
    const FILETIME written = filetime_of(stamp);
    if (!::SetFileTime(handle_, nullptr, nullptr, &written)) return fail(Op::kSetStamp, ::GetLastError());
    return Status();
  }

  Status get_mode(unsigned& mode) override {
    FILE_BASIC_INFO basic;
    if (!::GetFileInformationByHandleEx(handle_, FileBasicInfo, &basic, sizeof basic)) {
      return fail(Op::kGetMode, ::GetLastError());
    }
    mode = mode_of(basic.FileAttributes);
    return Status();
  }

  // Only the read-only attribute follows the mode; the others stay.
  Status set_mode(unsigned mode) override {
    FILE_BASIC_INFO basic;
    if (!::GetFileInformationByHandleEx(handle_, FileBasicInfo, &basic, sizeof basic)) {
      return fail(Op::kSetMode, ::GetLastError());
    }
    DWORD attributes = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL);
    if (!(mode & 0200)) attributes |= FILE_ATTRIBUTE_READONLY;
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    // Zero times are "leave as it is".
    basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = basic.LastWriteTime.QuadPart =
        basic.ChangeTime.QuadPart = 0;
    if (!::SetFileInformationByHandle(handle_, FileBasicInfo, &basic, sizeof basic)) {
      return fail(Op::kSetMode, ::GetLastError());
    }
    return Status();
  }

  Status sync() override {
    if (!::FlushFileBuffers(handle_)) return fail(Op::kSync, ::GetLastError());
    return Status();
  }

  Status close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return Status();
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) return fail(Op::kClose, ::GetLastError());
    return Status();
  }

 private:
  Status fail(Op op, DWORD error) const { return win32_failure(op, name_, error); }

  HANDLE handle_;
  std::string name_;
};

}  // namespace

bool is_absolute_path(const std::string& path) {
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return true;
  return path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string Win32FileSystem::path(const std::string& name) const {
  if (root_.empty() || is_absolute_path(name)) return name.empty() ? "." : name;
  return name.empty() ? root_ : join_path(root_, name, '\\');
}

Status Win32FileSystem::open_file(Op op, const std::string& name, DWORD access, DWORD disposition, DWORD attributes,
                                  FilePtr& file) {
  HANDLE handle =
      ::CreateFileW(wide(path(name)).c_str(), access, kShareAll, nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return win32_failure(op, name, ::GetLastError());
  // A device (CON, NUL, COM1 in any directory) is no file.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return Status::failure(op, Code::kAccessDenied, name, ERROR_ACCESS_DENIED);
  }
  // OPEN_ALWAYS is create(): an existing file is emptied here, since
  // CREATE_ALWAYS refuses an existing hidden or system file.
  if (disposition == OPEN_ALWAYS && !::SetEndOfFile(handle)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    return win32_failure(op, name, error);
  }
  file = std::make_unique<Win32File>(handle, name);
  return Status();
}

Status Win32FileSystem::open_read(const std::string& name, FilePtr& file) {
  // A directory opens only with FILE_FLAG_BACKUP_SEMANTICS, and is refused
  // with ERROR_ACCESS_DENIED otherwise, as DOS refuses it.
  return open_file(Op::kOpenRead, name, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, file);
}

Status Win32FileSystem::open_update(const std::string& name, FilePtr& file) {
  return open_file(Op::kOpenUpdate, name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, file);
}

Status Win32FileSystem::create(const std::string& name, unsigned mode, FilePtr& file) {
  // As DOS, whoever asks: no read-only file is emptied (an administrator,
  // or root under wine, could write it), and a directory is no file.
  const DWORD found = attributes_at(path(name));
  if (found != INVALID_FILE_ATTRIBUTES && (found & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    return Status::failure(Op::kCreate, Code::kAccessDenied, name, ERROR_ACCESS_DENIED);
  }
  return open_file(Op::kCreate, name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, attributes_for_new_file(mode), file);
}

Status Win32FileSystem::create_new(const std::string& name, unsigned mode, FilePtr& file) {
  Status s = open_file(Op::kCreateNew, name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, attributes_for_new_file(mode),
                       file);
  // DOS refuses to create over a directory with "access denied".
  if (s.code() == Code::kExists && is_directory_at(path(name))) {
    return Status::failure(Op::kCreateNew, Code::kAccessDenied, name, ERROR_ACCESS_DENIED);
  }
  return s;
}

namespace {

std::wstring full_path(const std::string& path) {
  const std::wstring relative = wide(path);
  const DWORD size = ::GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
  if (size == 0) return relative;
  std::wstring full(size, L'\0');
  const DWORD n = ::GetFullPathNameW(relative.c_str(), size, full.data(), nullptr);
  full.resize(n < size ? n : 0);
  return full.empty() ? relative : full;
}

// A temporary that a console event must not leave behind, held by its full
// path: the handler runs on a thread of its own, whose current directory is
// the process's only while nothing changes it.  Every file is open with
// FILE_SHARE_DELETE, so it can be removed while the run's handle is open;
// it goes as the process ends and that handle closes.
void delete_full_path(intptr_t, const char* name) {
  wchar_t path[32768];
  if (::MultiByteToWideChar(CP_UTF8, 0, name, -1, path, sizeof path / sizeof path[0]) > 0) ::DeleteFileW(path);
}
const TemporaryHost kWin32Temporaries{delete_full_path, nullptr};

}  // namespace

Status Win32FileSystem::create_temporary(const std::string& beside, unsigned mode, FilePtr& file, std::string& name) {
  // Room for ".", ".tmp", a process id and a serial number within a
  // component's 255 characters.
  constexpr size_t kLongestBase = 200;
  static unsigned serial = 0;
  const size_t slash = beside.find_last_of("\\/");
  const std::string dir = slash == std::string::npos ? "" : beside.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? beside : beside.substr(slash + 1);
  if (base.size() > kLongestBase) base.resize(kLongestBase);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = dir + "." + base + ".tmp" + decimal(::GetCurrentProcessId()) + "-" + decimal(serial++);
    hold_temporary(kWin32Temporaries, -1, narrow(full_path(path(name))));
    Status s = open_file(Op::kCreateTemporary, name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                         attributes_for_new_file(mode), file);
    if (!s.ok()) forget_temporary(name);
    // A leftover of an earlier process that had our id.
    if (s.code() != Code::kExists) return s;
  }
  return Status::failure(Op::kCreateTemporary, Code::kExists, beside, ERROR_FILE_EXISTS);
}

// The entry opened only to read its attributes (which no share mode
// refuses), asked through its handle: the volume serial number and the file
// index tell one file from another, as st_dev and st_ino do.
Status Win32FileSystem::info_of_path(Op op, const std::string& name, bool follow, FileInfo& info) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle = ::CreateFileW(wide(path(name)).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return win32_failure(op, name, ::GetLastError());
  BY_HANDLE_FILE_INFORMATION found;
  const bool ok = file_information(handle, found);
  const DWORD error = ::GetLastError();
  const DWORD type = ::GetFileType(handle);
  ::CloseHandle(handle);
  if (!ok) {
    // A device has no such information: it is neither file nor directory.
    if (type != FILE_TYPE_DISK) {
      info = FileInfo{};
      info.attributes = kSystem;
      return Status();
    }
    return win32_failure(op, name, error);
  }
  info = info_of(found);
  return Status();
}

Status Win32FileSystem::stat(const std::string& name, FileInfo& info) {
  if (Status s = info_of_path(Op::kStat, name, true, info); !s.ok()) return s;
  const DWORD own = attributes_at(path(name));
  info.link = own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT);
  return Status();
}

Status Win32FileSystem::stat_entry(const std::string& name, FileInfo& info) {
  return info_of_path(Op::kStatEntry, name, false, info);
}

bool Win32FileSystem::exists(const std::string& name) { return attributes_at(path(name)) != INVALID_FILE_ATTRIBUTES; }

Status Win32FileSystem::list(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  const std::string p = path(dir);
  const std::string pattern = (p.back() == '\\' || p.back() == '/' || p.back() == ':') ? p + "*" : p + "\\*";
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(wide(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // Windows says "path not found" for both; the other hosts tell a
    // missing directory from a name that is no directory.
    const DWORD a = attributes_at(p);
    if (a == INVALID_FILE_ATTRIBUTES) return Status::failure(Op::kList, Code::kNotFound, dir, static_cast<int>(error));
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
      return Status::failure(Op::kList, Code::kPathNotFound, dir, static_cast<int>(error));
    }
    // Only a root has no "." to find.
    if (error == ERROR_FILE_NOT_FOUND) return Status();
    return win32_failure(Op::kList, dir, error);
  }
  do {
    const std::wstring_view name(found.cFileName);
    if (name == L"." || name == L"..") continue;
    names.push_back(narrow(name));
  } while (::FindNextFileW(search, &found));
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  // A listing cut short may have missed a name.
  if (error != ERROR_NO_MORE_FILES) return win32_failure(Op::kList, dir, error);
  return Status();
}

namespace {

// The name of the entry at `path` as the directory stores it (its letter
// case), or `path` where no entry has it.  A rename or a replacement onto
// an entry spelled otherwise leaves it with the spelling asked for (so
// measured under wine); the other hosts keep the entry's own name, and so
// must this one, for an undo to give the player's file back under the name
// it had.
std::string stored_spelling(const std::string& path) {
  if (path.find_first_of("*?") != std::string::npos) return path;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(wide(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return path;
  ::FindClose(search);
  const size_t slash = path.find_last_of("\\/:");
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return dir + narrow(found.cFileName);
}

}  // namespace

Status Win32FileSystem::rename(const std::string& from, const std::string& to) {
  const std::string f = path(from), t = stored_spelling(path(to));
  // MoveFileExW replaces a file with a directory (and under wine a
  // directory with a file); a rename of the kit replaces files only.
  if (is_directory_at(t) || (is_directory_at(f) && attributes_at(t) != INVALID_FILE_ATTRIBUTES)) {
    return Status::failure(Op::kRename, Code::kAccessDenied, from, ERROR_ACCESS_DENIED);
  }
  if (!::MoveFileExW(wide(f).c_str(), wide(t).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = ::GetLastError();
    // Nothing to move and nowhere to move it are one failure, as on POSIX.
    if (error == ERROR_PATH_NOT_FOUND) return Status::failure(Op::kRename, Code::kNotFound, from, error);
    return win32_failure(Op::kRename, from, error);
  }
  forget_temporary(from);
  return Status();
}

namespace {

// A hidden name of this process's own beside `path`, ".NAME.KINDPID-N".
std::string hidden_beside(const std::string& path, const char* kind) {
  static unsigned serial = 0;
  const size_t slash = path.find_last_of("\\/");
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + base.substr(0, 200) + "." + kind + decimal(::GetCurrentProcessId()) + "-" + decimal(serial++);
}
}  // namespace

// ReplaceFileW puts `from` in the place of `to` and the file that was there
// under the backup name in one call; it takes full paths only (wine refuses
// relative ones with ERROR_DIRECTORY).  The file under the backup name is
// the saved one, whose other name keeps it, or one that another program put
// in `to` after the save, which stays under `from`.
Status Win32FileSystem::replace_saved(const std::string& from, const std::string& to, const FileInfo& saved,
                                      bool& displaced) {
  displaced = false;
  FileInfo there;
  if (!stat_entry(to, there).ok() || there.kind != EntryKind::kFile) return rename(from, to);
  const std::string f = path(from), t = stored_spelling(path(to));
  const std::string backup = hidden_beside(t, "old");
  if (!::ReplaceFileW(full_path(t).c_str(), full_path(f).c_str(), full_path(backup).c_str(),
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    const DWORD error = ::GetLastError();
    // Nothing was moved: the plain rename does it.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT && !exists(to)) return win32_failure(Op::kRename, from, error);
    return rename(from, to);
  }
  FileInfo old;
  if (stat_entry(backup, old).ok() && old.same_file(saved)) {
    if (Status s = remove(backup); !s.ok()) return Status::failure(Op::kRename, s.code(), from, s.host_code());
    forget_temporary(from);
    return Status();
  }
  // Forgotten first: what comes back under `from` is another program's.
  forget_temporary(from);
  if (!::MoveFileExW(wide(backup).c_str(), wide(f).c_str(), 0)) {
    return win32_failure(Op::kRename, from, ::GetLastError());
  }
  displaced = true;
  return Status();
}

Status Win32FileSystem::rename_new(const std::string& from, const std::string& to) {
  if (!::MoveFileExW(wide(path(from)).c_str(), wide(path(to)).c_str(), 0)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) return Status::failure(Op::kRenameNew, Code::kNotFound, from, error);
    return win32_failure(Op::kRenameNew, from, error);
  }
  forget_temporary(from);
  return Status();
}

// A file system without hard links (FAT) says ERROR_INVALID_FUNCTION or
// ERROR_NOT_SUPPORTED; another volume ERROR_NOT_SAME_DEVICE; a file with
// its 1023 names ERROR_TOO_MANY_LINKS.  The caller then copies.
Status Win32FileSystem::link_new(const std::string& from, const std::string& to) {
  if (!::CreateHardLinkW(wide(path(to)).c_str(), wide(path(from)).c_str(), nullptr)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_TOO_MANY_LINKS) return Status::failure(Op::kLinkNew, Code::kNotSupported, from, error);
    return win32_failure(Op::kLinkNew, from, error);
  }
  return Status();
}

// The name goes at once, as on POSIX, also while the file is open: Windows
// keeps the name of a file that is removed while open until its last handle
// closes (wine takes no POSIX semantics of FileDispositionInfoEx either), so
// the file first moves to a hidden name of its own beside it, which goes
// when the file closes.
Status Win32FileSystem::remove(const std::string& name) {
  const std::string p = path(name);
  const DWORD found = attributes_at(p);
  if (found == INVALID_FILE_ATTRIBUTES) return win32_failure(Op::kRemove, name, ::GetLastError());
  if (found & FILE_ATTRIBUTE_DIRECTORY) return Status::failure(Op::kRemove, Code::kAccessDenied, name, ERROR_ACCESS_DENIED);
  static unsigned serial = 0;
  const size_t slash = p.find_last_of("\\/");
  const std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
  const std::string hidden = dir + "." + base.substr(0, 200) + ".del" + decimal(::GetCurrentProcessId()) + "-" +
                             decimal(serial++);
  const std::wstring wide_name = wide(p), wide_hidden = wide(hidden);
  if (!::MoveFileExW(wide_name.c_str(), wide_hidden.c_str(), 0)) {
    // Where it cannot move, it goes as Windows removes it.
    if (!::DeleteFileW(wide_name.c_str())) return win32_failure(Op::kRemove, name, ::GetLastError());
    forget_temporary(name);
    return Status();
  }
  if (!::DeleteFileW(wide_hidden.c_str())) {
    const DWORD error = ::GetLastError();
    ::MoveFileExW(wide_hidden.c_str(), wide_name.c_str(), 0);
    return win32_failure(Op::kRemove, name, error);
  }
  forget_temporary(name);
  return Status();
}

Status Win32FileSystem::change_directory(const std::string& dir) {
  if (dir.empty()) return Status::failure(Op::kChangeDirectory, Code::kPathNotFound, dir);
  if (!::SetCurrentDirectoryW(wide(path(dir)).c_str())) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_DIRECTORY) {
      return Status::failure(Op::kChangeDirectory, Code::kPathNotFound, dir, error);
    }
    return win32_failure(Op::kChangeDirectory, dir, error);
  }
  return Status();
}

// A mutex named after the directory's identity (its volume's serial number
// and its file index), not a handle of the directory opened with share mode
// 0.  Measured under wine, such a handle refuses with ERROR_SHARING_VIOLATION
// every listing of the directory (FindFirstFileW), the holder's own and any
// other process's, and every SetCurrentDirectoryW into it: the installer,
// which enters the game directory to run TILEFIX there, and TILEFIX, which
// lists it, could not work in the directory they lock.  It cannot be taken
// while the process's current directory is there either (Windows keeps that
// open), and with FILE_READ_ATTRIBUTES alone it excludes nothing.  A handle
// that asks for FILE_WRITE_DATA and shares all but writing excludes a
// second one and lets listings, entries and renames through under wine; on
// Windows a rename opens its target's directory for writing, which that
// handle would refuse, and that cannot be tried under wine.  A second
// process's CreateMutexW finds the name taken; the mutex goes with the last
// handle, however its holder ends, so no lock outlives it, and nothing is
// made on disk.
Status Win32FileSystem::lock_directory(const std::string& dir, LockPtr& lock) {
  HANDLE handle = ::CreateFileW(wide(path(dir)).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return win32_failure(Op::kLockDirectory, dir, ::GetLastError());
  BY_HANDLE_FILE_INFORMATION found;
  const bool ok = ::GetFileInformationByHandle(handle, &found);
  const DWORD error = ::GetLastError();
  ::CloseHandle(handle);
  if (!ok) return win32_failure(Op::kLockDirectory, dir, error);
  if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Status::failure(Op::kLockDirectory, Code::kPathNotFound, dir, ERROR_DIRECTORY);
  }
  const std::string name = "Global\\tilekit-directory-" + hexadecimal(found.dwVolumeSerialNumber, 8) + "-" +
                           hexadecimal(found.nFileIndexHigh, 8) + hexadecimal(found.nFileIndexLow, 8);
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, wide(name).c_str());
  if (mutex == nullptr) return win32_failure(Op::kLockDirectory, dir, ::GetLastError());
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return Status::failure(Op::kLockDirectory, Code::kLocked, dir, ERROR_ALREADY_EXISTS);
  }
  lock = std::make_unique<Win32Lock>(mutex);
  return Status();
}

}  // namespace platform
