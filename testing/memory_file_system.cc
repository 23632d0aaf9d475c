/*
 * Keeps the whole file system as one ordered map from names to shared nodes. key_of gives the key
 * for a name, find looks up its node, and missing picks the failure code when an open or a stat
 * finds none. An open hands out a MemoryFile that holds the node itself and works on its bytes
 * directly, while rename and remove touch only the map. The count of open files and the set of
 * locked directories are shared with the handles, which bring them up to date when they are closed
 * or destroyed.
 */
#include "testing/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace test_support {

using platform::Code;
using platform::FileInfo;
using platform::FilePtr;
using platform::Op;
using platform::Status;

namespace {

// Leaves a lone "/" as it is, so the root does not turn into "", which stands for the top.
std::string without_trailing_slash(std::string name) {
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

// The name under which an entry is kept: POSIX takes "./x", "a/./x" and
// "a//x" for "x" and "a/x", and so does this file system, since callers join
// "." and directories given with a slash to names.  A trailing slash stays,
// so that a file named with one is not found, as POSIX finds none.
std::string key_of(const std::string& name) {
  std::string key = !name.empty() && name[0] == '/' ? "/" : "";
  size_t pos = 0;
  // Runs once more when pos equals the size, which gives an empty last part and ends the loop.
  // "a/./b//c" yields the parts "a", ".", "b", "" and "c", and so the key "a/b/c"; ".." is kept
  // like an ordinary name.
  while (pos <= name.size()) {
    size_t end = name.find('/', pos);
    if (end == std::string::npos) end = name.size();
    std::string_view part(name.data() + pos, end - pos);
    if (!part.empty() && part != ".") {
      if (!key.empty() && key.back() != '/') key.push_back('/');
      key.append(part);
    }
    pos = end + 1;
  }
  // Puts back the trailing slash that the loop dropped: "d/" stays "d/". For "./" the key is still
  // empty, so it stays "" and means the top.
  if (!key.empty() && key.back() != '/' && !name.empty() && name.back() == '/') key.push_back('/');
  return key;
}

// The directory part of a key, "" for the top.
std::string parent_of(const std::string& key) {
  // A trailing slash counts as a separator, so "a/b/" gives "a/b" and not "a"; callers that want
  // the directory holding the entry strip the slash first.
  size_t slash = key.find_last_of('/');
  return slash == std::string::npos ? "" : key.substr(0, slash);
}

// An open file. It shares ownership of the node, so the bytes stay alive after the name is removed
// or given to another node, and two handles on one node see each other's writes at once. Each
// handle has its own position.
class MemoryFile : public platform::File {
 public:
  MemoryFile(std::shared_ptr<MemoryFileSystem::Node> node, std::string name, bool readable, bool writable,
             std::shared_ptr<size_t> open_count)
      : node_(std::move(node)),
        name_(std::move(name)),
        readable_(readable),
        writable_(writable),
        open_count_(std::move(open_count)) {
    ++*open_count_;
  }
  ~MemoryFile() override { close(); }

  Status read(void* buffer, size_t size, size_t& done) override {
    done = 0;
    if (!readable_) return Status::failure(Op::kRead, Code::kAccessDenied, name_);
    const auto& bytes = node_->bytes;
    // At or past the end a read succeeds with done at 0, which is how a caller learns of the end.
    // With 5 bytes and position 3, a read of 10 gives 2 bytes, and the next gives 0.
    if (position_ >= static_cast<int64_t>(bytes.size())) return Status();
    done = std::min(size, bytes.size() - static_cast<size_t>(position_));
    std::memcpy(buffer, bytes.data() + position_, done);
    position_ += static_cast<int64_t>(done);
    return Status();
  }

  Status write(const void* data, size_t size) override {
    if (!writable_) return Status::failure(Op::kWrite, Code::kAccessDenied, name_);
    auto& bytes = node_->bytes;
    size_t end = static_cast<size_t>(position_) + size;
    // Grows the file but never shrinks it: writing 4 bytes at position 3 of a 5-byte file makes it
    // 7 long. After a seek past the end, the gap is filled with zeros.
    if (bytes.size() < end) bytes.resize(end);
    // An empty write may come with a null pointer, which memcpy must not be given even for size 0.
    if (size > 0) std::memcpy(bytes.data() + position_, data, size);
    position_ = static_cast<int64_t>(end);
    return Status();
  }

  Status seek(int64_t position) override {
    if (position < 0) return Status::failure(Op::kSeek, Code::kFailure, name_);
    position_ = position;
    return Status();
  }

  Status size(int64_t& size) override {
    size = static_cast<int64_t>(node_->bytes.size());
    return Status();
  }

  Status get_stamp(platform::Stamp& stamp) override {
    stamp = node_->stamp;
    return Status();
  }
  Status set_stamp(const platform::Stamp& stamp) override {
    node_->stamp = stamp;
    return Status();
  }
  Status get_mode(unsigned& mode) override {
    mode = node_->mode;
    return Status();
  }
  Status set_mode(unsigned mode) override {
    node_->mode = mode & 07777;
    return Status();
  }

  Status close() override {
    // Counts down only once, since the destructor closes again after an explicit close.
    if (!closed_) --*open_count_;
    closed_ = true;
    return Status();
  }

 private:
  std::shared_ptr<MemoryFileSystem::Node> node_;
  std::string name_;
  bool readable_;
  bool writable_;
  std::shared_ptr<size_t> open_count_;
  int64_t position_ = 0;
  bool closed_ = false;
};

// Holds a directory's place in the shared set until it is destroyed. Sharing the set lets a lock
// outlive the file system that gave it.
class MemoryLock : public platform::Lock {
 public:
  MemoryLock(std::shared_ptr<std::set<std::string>> locked, std::string dir)
      : locked_(std::move(locked)), dir_(std::move(dir)) {}
  ~MemoryLock() override { locked_->erase(dir_); }

 private:
  std::shared_ptr<std::set<std::string>> locked_;
  std::string dir_;
};

}  // namespace

// Puts a new node under the name, with an inode of its own, even where a file already stands.
// Handles opened earlier keep the old node and do not see the new bytes. The parent directory is
// not checked, so a test must make it separately.
void MemoryFileSystem::put(const std::string& name, Bytes bytes, unsigned mode) {
  auto node = std::make_shared<Node>();
  node->bytes = std::move(bytes);
  node->mode = mode;
  node->inode = next_inode_++;
  nodes_[key_of(name)] = std::move(node);
}

void MemoryFileSystem::make_directory(const std::string& name) {
  auto node = std::make_shared<Node>();
  node->directory = true;
  node->mode = 0755;
  node->inode = next_inode_++;
  // Directories are keyed without a trailing slash, because is_directory looks up what parent_of
  // returns, which has none.
  nodes_[without_trailing_slash(key_of(name))] = std::move(node);
}

std::map<std::string, MemoryFileSystem::Bytes> MemoryFileSystem::contents() const {
  std::map<std::string, Bytes> out;
  for (const auto& [name, node] : nodes_) {
    if (!node->directory) out[name] = node->bytes;
  }
  return out;
}

size_t MemoryFileSystem::open_files() const { return *open_count_; }

std::shared_ptr<MemoryFileSystem::Node> MemoryFileSystem::find(const std::string& key) const {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : it->second;
}

bool MemoryFileSystem::is_directory(const std::string& key) const {
  // The top has no node in the map and is there even when the file system is empty.
  if (key.empty()) return true;
  std::shared_ptr<Node> node = find(key);
  return node && node->directory;
}

// As POSIX tells them apart: a missing entry in a directory that is there,
// or a directory on the way that is missing or no directory.
Status MemoryFileSystem::missing(Op op, const std::string& name) const {
  // Without the slash stripped, "x/" would be judged by whether "x" is a directory instead of by
  // the directory that holds it.
  std::string key = without_trailing_slash(key_of(name));
  return Status::failure(op, is_directory(parent_of(key)) ? Code::kNotFound : Code::kPathNotFound, name);
}

Status MemoryFileSystem::open_read(const std::string& name, FilePtr& file) {
  std::shared_ptr<Node> node = find(key_of(name));
  if (!node) return missing(Op::kOpenRead, name);
  if (node->directory) return Status::failure(Op::kOpenRead, Code::kAccessDenied, name);
  file = std::make_unique<MemoryFile>(node, name, true, false, open_count_);
  return Status();
}

Status MemoryFileSystem::open_update(const std::string& name, FilePtr& file) {
  std::shared_ptr<Node> node = find(key_of(name));
  if (!node) return missing(Op::kOpenUpdate, name);
  // The owner's write bit alone decides, whoever runs the test. It is checked only at opening, so
  // a later set_mode does not stop a handle that is already writable.
  if (node->directory || !(node->mode & 0200)) return Status::failure(Op::kOpenUpdate, Code::kAccessDenied, name);
  file = std::make_unique<MemoryFile>(node, name, true, true, open_count_);
  return Status();
}

Status MemoryFileSystem::create(const std::string& name, unsigned mode, FilePtr& file) {
  std::shared_ptr<Node> node = find(key_of(name));
  if (!node) return make_file(Op::kCreate, name, mode, file);
  if (node->directory || !(node->mode & 0200)) return Status::failure(Op::kCreate, Code::kAccessDenied, name);
  // Empties the existing node in place, so its inode and mode stay, the mode argument goes unused,
  // and other links and open handles see the file become empty.
  node->bytes.clear();
  file = std::make_unique<MemoryFile>(node, name, false, true, open_count_);
  return Status();
}

Status MemoryFileSystem::create_new(const std::string& name, unsigned mode, FilePtr& file) {
  // Looks the name up without its trailing slash, so that "d/" finds an existing directory d and
  // is refused here, before make_file judges the name as a new one.
  std::shared_ptr<Node> node = find(without_trailing_slash(key_of(name)));
  if (node) return Status::failure(Op::kCreateNew, node->directory ? Code::kAccessDenied : Code::kExists, name);
  return make_file(Op::kCreateNew, name, mode, file);
}

Status MemoryFileSystem::make_file(Op op, const std::string& name, unsigned mode, FilePtr& file) {
  std::string key = key_of(name);
  // The key is empty both for an empty name, which names nothing, and for "." and the like, which
  // name the top; the two get different codes.
  if (key.empty()) return Status::failure(op, name.empty() ? Code::kNotFound : Code::kAccessDenied, name);
  if (!is_directory(parent_of(without_trailing_slash(key)))) return Status::failure(op, Code::kPathNotFound, name);
  // A new name that ends in a slash names a directory, which no open makes.
  if (key.back() == '/') return Status::failure(op, Code::kAccessDenied, name);
  put(key, {}, mode & 07777);
  file = std::make_unique<MemoryFile>(nodes_[key], name, false, true, open_count_);
  return Status();
}

Status MemoryFileSystem::create_temporary(const std::string& beside, unsigned mode, FilePtr& file,
                                         std::string& name) {
  std::string parent = parent_of(beside);
  for (;;) {
    // The counter moves on for every try, so a name is not handed out twice by one file system,
    // even after its file is removed. For "d/x" the first try is "d/.~tmp0".
    std::string base = ".~tmp" + std::to_string(next_temporary_++);
    name = parent.empty() ? base : parent + "/" + base;
    if (!nodes_.count(name)) break;
  }
  Status s = create_new(name, mode, file);
  // Reports the failure under this call and the caller's own name, since the caller never chose
  // the temporary one.
  return s.ok() ? s : Status::failure(Op::kCreateTemporary, s.code(), beside);
}

Status MemoryFileSystem::stat_entry(const std::string& name, FileInfo& info) {
  Status s = stat(name, info);
  return s.ok() ? s : Status::failure(Op::kStatEntry, s.code(), name);
}

Status MemoryFileSystem::stat(const std::string& name, FileInfo& info) {
  std::string key = without_trailing_slash(key_of(name));
  // Cleared before the lookup, so a failed call leaves no details of an earlier file behind.
  info = FileInfo{};
  if (key.empty() && !name.empty()) {
    // "." and "./": the top, a directory of its own.
    info.kind = platform::EntryKind::kDirectory;
    info.attributes = platform::kDirectory;
    info.mode = 0755;
    info.device = 1;
    return Status();
  }
  std::shared_ptr<Node> node = find(key);
  if (!node) return missing(Op::kStat, name);
  info.kind = node->directory ? platform::EntryKind::kDirectory : platform::EntryKind::kFile;
  info.attributes = node->directory ? platform::kDirectory : platform::kArchive;
  if (!(node->mode & 0200)) info.attributes |= platform::kReadOnly;
  // For a key without a slash find_last_of gives npos, and adding 1 wraps it to 0, so the whole
  // key is the base.
  std::string base = key.substr(key.find_last_of('/') + 1);
  if (base.size() > 1 && base[0] == '.' && base != "..") info.attributes |= platform::kHidden;
  info.mode = node->mode;
  info.size = static_cast<int64_t>(node->bytes.size());
  // Every entry is on device 1, the number that replace_saved expects in the details it is given.
  info.device = 1;
  info.inode = node->inode;
  return Status();
}

bool MemoryFileSystem::exists(const std::string& name) {
  std::string key = without_trailing_slash(key_of(name));
  if (key.empty()) return !name.empty();  // the top
  return find(key) != nullptr;
}

Status MemoryFileSystem::list(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  std::string d = without_trailing_slash(key_of(dir));
  if (!is_directory(d)) {
    // POSIX: ENOENT for a directory that is not there, ENOTDIR for a file.
    return Status::failure(Op::kList, find(d) ? Code::kPathNotFound : Code::kNotFound, dir);
  }
  for (const auto& [name, node] : nodes_) {
    // Takes direct children only: for "a", the key "a/b" is listed as "b", while "a/b/c" has the
    // parent "a/b" and is left out. Names come in the map's sorted order.
    if (parent_of(name) == d) names.push_back(d.empty() ? name : name.substr(d.size() + 1));
  }
  return Status();
}

Status MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  std::string from_key = key_of(from);
  std::string to_key = key_of(to);
  auto it = nodes_.find(from_key);
  if (it == nodes_.end()) return Status::failure(Op::kRename, Code::kNotFound, from);
  if (!is_directory(parent_of(to_key))) return Status::failure(Op::kRename, Code::kNotFound, from);
  std::shared_ptr<Node> target = find(to_key);
  if (target && target->directory) return Status::failure(Op::kRename, Code::kAccessDenied, from);
  // Takes its own reference before the entry is erased, which would otherwise free a file that has
  // no other link or handle. All the checks come first, so a refused rename changes nothing.
  std::shared_ptr<Node> node = it->second;
  nodes_.erase(it);
  nodes_[to_key] = std::move(node);
  return Status();
}

// As the host's exchange: the two entries swap, and what comes out under
// `from` goes only when it is the saved file.
Status MemoryFileSystem::replace_saved(const std::string& from, const std::string& to, const FileInfo& saved,
                                       bool& displaced) {
  displaced = false;
  std::string from_key = key_of(from);
  auto it = nodes_.find(from_key);
  std::shared_ptr<Node> target = find(key_of(to));
  if (it == nodes_.end() || !target || target->directory) return rename(from, to);
  // The target was found above, so the index adds no entry, and the iterator stays valid.
  // Afterwards it refers to the file that stood under `to`.
  std::swap(it->second, nodes_[key_of(to)]);
  // If `to` held inode 3 and saved says 3, the old file is dropped. If another file with inode 4
  // had taken its place, that one stays under `from` and displaced tells the caller so.
  if (saved.device == 1 && it->second->inode == saved.inode) {
    nodes_.erase(it);
  } else {
    displaced = true;
  }
  return Status();
}

Status MemoryFileSystem::rename_new(const std::string& from, const std::string& to) {
  if (!nodes_.count(from)) return Status::failure(Op::kRenameNew, Code::kNotFound, from);
  // Must come before the rename, which would replace an existing file without complaint.
  if (nodes_.count(to)) return Status::failure(Op::kRenameNew, Code::kExists, to);
  Status s = rename(from, to);
  return s.ok() ? s : Status::failure(Op::kRenameNew, s.code(), from);
}

Status MemoryFileSystem::link_new(const std::string& from, const std::string& to) {
  auto it = nodes_.find(from);
  if (it == nodes_.end()) return Status::failure(Op::kLinkNew, Code::kNotFound, from);
  if (it->second->directory) return Status::failure(Op::kLinkNew, Code::kAccessDenied, from);
  if (nodes_.count(to)) return Status::failure(Op::kLinkNew, Code::kExists, to);
  std::string parent = parent_of(to);
  if (!parent.empty() && (!nodes_.count(parent) || !nodes_[parent]->directory)) {
    return Status::failure(Op::kLinkNew, Code::kPathNotFound, to);
  }
  // Both names now share one node, so bytes, mode, stamp and inode are common to them, and a write
  // through either is seen through the other.
  nodes_[to] = it->second;
  return Status();
}

Status MemoryFileSystem::remove(const std::string& name) {
  auto it = nodes_.find(key_of(name));
  if (it == nodes_.end()) return Status::failure(Op::kRemove, Code::kNotFound, name);
  if (it->second->directory) return Status::failure(Op::kRemove, Code::kAccessDenied, name);
  // Drops this name's share of the node; the bytes last while another link or an open handle still
  // holds it.
  nodes_.erase(it);
  return Status();
}

Status MemoryFileSystem::change_directory(const std::string& path) {
  // The memory file system has one directory of work, its top; a change
  // into a directory it holds is refused rather than pretended.
  std::string key = without_trailing_slash(key_of(path));
  if (key.empty() || !find(key)) return Status::failure(Op::kChangeDirectory, Code::kPathNotFound, path);
  return Status::failure(Op::kChangeDirectory, Code::kAccessDenied, path);
}

Status MemoryFileSystem::lock_directory(const std::string& dir, platform::LockPtr& lock) {
  std::string d = dir.empty() ? "" : without_trailing_slash(dir);
  if (d == ".") d.clear();
  if (!d.empty() && (!nodes_.count(d) || !nodes_[d]->directory)) {
    return Status::failure(Op::kLockDirectory, Code::kPathNotFound, dir);
  }
  // The insert fails when the directory is already in the set, so the test and the taking of the
  // lock are one step. "" and "." both count as the top.
  if (!locked_->insert(d).second) return Status::failure(Op::kLockDirectory, Code::kLocked, dir);
  lock = std::make_unique<MemoryLock>(locked_, d);
  return Status();
}

}  // namespace test_support
