/*
 * Translates DOS names into keys of the memory file system and passes the file operations on to
 * it. Names are resolved by key_of against the current drive and that drive's own directory; just
 * add_drive and change_directory alter these, so a relative name can reach another file after a
 * change. An empty key means that the drive was not added, and the operation then ends without
 * reaching the memory file system. Drives must therefore be added before names are used.
 */
#include "tests/dos/dos_drives.h"

#include "platform/text.h"

namespace dos_model {

using platform::Code;
using platform::FilePtr;
using platform::Op;
using platform::Status;

namespace {

struct Parsed {
  char drive;
  std::vector<std::string> components;  // from the drive's root, upper case
};

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Splits `path` at separators onto `components`, "." and ".." resolved.
void walk(const std::string& path, std::vector<std::string>& components) {
  std::string part;
  auto take = [&] {
    if (part == "..") {
      // At the root there is nothing to drop, so ".." stays there: "\..\..\KIT" gives just KIT.
      if (!components.empty()) components.pop_back();
    } else if (!part.empty() && part != ".") {
      components.push_back(part);
    }
    part.clear();
  };
  for (char c : path) {
    if (is_separator(c)) {
      take();
    } else {
      part.push_back(platform::ascii_upper(c));
    }
  }
  // The last component has no separator after it, so it is taken here.
  take();
}

}  // namespace

void DosDrives::add_drive(char letter) {
  memory_.make_directory(std::string(1, letter));
  directory_[letter] = "";
  // 0 means that no drive has been added yet.
  if (current_ == 0) current_ = letter;
}

std::string DosDrives::key_of(const std::string& name) const {
  char drive = current_;
  std::string rest = name;
  if (name.size() >= 2 && name[1] == ':') {
    drive = platform::ascii_upper(name[0]);
    rest = name.substr(2);
  }
  auto it = directory_.find(drive);
  if (it == directory_.end()) return "";
  std::vector<std::string> components;
  // A name without a leading separator starts from the directory of its own drive, not of the
  // current one: with D at "KIT", "d:art\..\x.dat" becomes "D/KIT/X.DAT".
  if (rest.empty() || !is_separator(rest[0])) walk(it->second, components);
  walk(rest, components);
  std::string key(1, drive);
  for (const std::string& c : components) key += "/" + c;
  return key;
}

Status DosDrives::no_drive(Op op, const std::string& name) const {
  return Status::failure(op, Code::kNoDevice, name, 15);
}

Status DosDrives::open_read(const std::string& name, FilePtr& file) {
  std::string key = key_of(name);
  return key.empty() ? no_drive(Op::kOpenRead, name) : memory_.open_read(key, file);
}

Status DosDrives::open_update(const std::string& name, FilePtr& file) {
  std::string key = key_of(name);
  return key.empty() ? no_drive(Op::kOpenUpdate, name) : memory_.open_update(key, file);
}

Status DosDrives::create(const std::string& name, unsigned mode, FilePtr& file) {
  std::string key = key_of(name);
  return key.empty() ? no_drive(Op::kCreate, name) : memory_.create(key, mode, file);
}

Status DosDrives::create_new(const std::string& name, unsigned mode, FilePtr& file) {
  std::string key = key_of(name);
  return key.empty() ? no_drive(Op::kCreateNew, name) : memory_.create_new(key, mode, file);
}

Status DosDrives::create_temporary(const std::string& beside, unsigned mode, FilePtr& file, std::string& name) {
  // Keeps the separator or colon: "C:\GAME\A.ART" gives "C:\GAME\", "D:A.ART" gives "D:", and a
  // bare name gives nothing, so the temporary goes to the current directory.
  const size_t end = beside.find_last_of("\\/:");
  const std::string dir = end == std::string::npos ? std::string() : beside.substr(0, end + 1);
  for (;;) {
    // The counter carries on between calls, so names differ from one call to the next until it
    // wraps from 9999 to 0000.
    name = dir + "~KIT" + platform::decimal(next_temporary_++ % 10000, 4) + ".TMP";
    Status s = create_new(name, mode, file);
    // A taken name moves on to the next number; another failure ends the search and is reported as
    // kCreateTemporary, not as the kCreateNew tried here.
    if (s.code() != Code::kExists) return s.ok() ? s : Status::failure(Op::kCreateTemporary, s.code(), name);
  }
}

Status DosDrives::stat(const std::string& name, platform::FileInfo& info) {
  std::string key = key_of(name);
  return key.empty() ? no_drive(Op::kStat, name) : memory_.stat(key, info);
}

bool DosDrives::exists(const std::string& name) {
  std::string key = key_of(name);
  return !key.empty() && memory_.exists(key);
}

Status DosDrives::list(const std::string& dir, std::vector<std::string>& names) {
  std::string key = key_of(dir);
  return key.empty() ? no_drive(Op::kList, dir) : memory_.list(key, names);
}

Status DosDrives::rename(const std::string& from, const std::string& to) {
  std::string from_key = key_of(from), to_key = key_of(to);
  // Both drives are checked before the rename starts, so a missing one leaves the files as they
  // were.
  if (from_key.empty() || to_key.empty()) return no_drive(Op::kRename, from);
  return memory_.rename(from_key, to_key);
}

Status DosDrives::rename_new(const std::string& from, const std::string& to) {
  std::string from_key = key_of(from), to_key = key_of(to);
  if (from_key.empty() || to_key.empty()) return no_drive(Op::kRenameNew, from);
  return memory_.rename_new(from_key, to_key);
}

Status DosDrives::link_new(const std::string& from, const std::string&) {
  return Status::failure(Op::kLinkNew, Code::kNotSupported, from);
}

Status DosDrives::remove(const std::string& name) {
  std::string key = key_of(name);
  return key.empty() ? no_drive(Op::kRemove, name) : memory_.remove(key);
}

Status DosDrives::change_directory(const std::string& path) {
  // Refused first, because key_of would resolve an empty path to the current directory and the
  // change would succeed.
  if (path.empty()) return Status::failure(Op::kChangeDirectory, Code::kPathNotFound, path, 3);
  std::string key = key_of(path);
  if (key.empty()) return no_drive(Op::kChangeDirectory, path);
  platform::FileInfo info;
  if (!memory_.stat(key, info).ok() || info.kind != platform::EntryKind::kDirectory) {
    return Status::failure(Op::kChangeDirectory, Code::kPathNotFound, path, 3);
  }
  const char drive = key[0];
  // Cuts off the drive and its slash: "C/GAME/ART" is kept as "GAME/ART", while "C" alone is the
  // root, kept as "".
  directory_[drive] = key.size() > 2 ? key.substr(2) : "";
  current_ = drive;
  return Status();
}

namespace {

// Holds no state and excludes no one: each request gets its own object, even for a directory
// already locked.
class HeldAtOnce : public platform::Lock {};

}  // namespace

Status DosDrives::lock_directory(const std::string&, platform::LockPtr& lock) {
  lock = std::make_unique<HeldAtOnce>();
  return Status();
}

}  // namespace dos_model
