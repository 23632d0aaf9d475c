/*
 * Keeps files as nodes shared between a table of names and a table of open handles. Opening a name
 * stores its node, a position and access flags in a handle slot, whose index is the number that
 * later calls pass. Handles on one file therefore see the same bytes, while each keeps its own
 * position. Calls on handles report failure as negative errno values.
 */
#include "fuzz/memory_files.h"

#include <cerrno>
#include <cstring>

#include "platform/name_case.h"

namespace fuzzing {

// Storing under a name in use swaps in a new node with the default mode; a handle opened earlier
// keeps the old bytes.
void MemoryFiles::put(const std::string& name, sample::Bytes bytes) {
  auto node = std::make_shared<Node>();
  node->bytes = std::move(bytes);
  nodes_[name] = std::move(node);
}

std::map<std::string, sample::Bytes> MemoryFiles::contents() const {
  std::map<std::string, sample::Bytes> out;
  for (const auto& [name, node] : nodes_) out[name] = node->bytes;
  return out;
}

size_t MemoryFiles::open_handles() const {
  size_t n = 0;
  for (const auto& h : handles_) n += h.has_value();
  return n;
}

// An exact name wins over the first match in byte order: with TILES.ART and tiles.art stored,
// Tiles.art finds TILES.ART, since capitals sort first.
platform::EntryLookup MemoryFiles::find_entry(const std::string& name) {
  if (nodes_.count(name)) return {name, 0};
  // The map is in byte order, as the host's lookup promises.
  for (const auto& entry : nodes_) {
    if (platform::equal_ignoring_case(entry.first, name)) return {entry.first, 0};
  }
  return {};
}

int MemoryFiles::open_node(std::shared_ptr<Node> node, bool readable, bool writable) {
  Handle h{std::move(node), 0, readable, writable};
  // The lowest free slot is taken first, as POSIX does with descriptors, so a closed number can
  // come back for another file.
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (!handles_[i]) {
      handles_[i] = std::move(h);
      return static_cast<int>(i);
    }
  }
  handles_.push_back(std::move(h));
  return static_cast<int>(handles_.size() - 1);
}

// The pointer goes into the vector, so it must not be kept across an open, which may move the
// elements.
MemoryFiles::Handle* MemoryFiles::handle(int h) {
  if (h < 0 || static_cast<size_t>(h) >= handles_.size() || !handles_[static_cast<size_t>(h)]) return nullptr;
  return &*handles_[static_cast<size_t>(h)];
}

int MemoryFiles::open_read(const std::string& name) {
  auto it = nodes_.find(name);
  if (it == nodes_.end()) return -ENOENT;
  return open_node(it->second, true, false);
}

int MemoryFiles::create_new(const std::string& name) {
  if (nodes_.count(name)) return -EEXIST;
  auto node = std::make_shared<Node>();
  node->mode = 0666;
  nodes_[name] = node;
  return open_node(node, false, true);
}

int MemoryFiles::open_update(const std::string& name) {
  auto it = nodes_.find(name);
  if (it == nodes_.end()) return -ENOENT;
  return open_node(it->second, true, true);
}

long MemoryFiles::read(int h, void* buffer, size_t size) {
  Handle* f = handle(h);
  if (!f || !f->readable) return -EBADF;
  const sample::Bytes& bytes = f->node->bytes;
  if (f->position >= static_cast<int64_t>(bytes.size())) return 0;
  size_t n = std::min(size, bytes.size() - static_cast<size_t>(f->position));
  std::memcpy(buffer, bytes.data() + f->position, n);
  f->position += static_cast<int64_t>(n);
  return static_cast<long>(n);
}

long MemoryFiles::write(int h, const void* buffer, size_t size) {
  Handle* f = handle(h);
  if (!f || !f->writable) return -EBADF;
  sample::Bytes& bytes = f->node->bytes;
  size_t end = static_cast<size_t>(f->position) + size;
  if (end > bytes.size()) bytes.resize(end);
  // The data pointer of an empty file may be null, which memcpy must not get even for zero bytes.
  if (size > 0) std::memcpy(bytes.data() + f->position, buffer, size);
  f->position = static_cast<int64_t>(end);
  return static_cast<long>(size);
}

int64_t MemoryFiles::seek(int h, int64_t offset, tilefix::Whence whence) {
  Handle* f = handle(h);
  if (!f) return -EBADF;
  int64_t base = 0;
  if (whence == tilefix::Whence::kCurrent) base = f->position;
  if (whence == tilefix::Whence::kEnd) base = static_cast<int64_t>(f->node->bytes.size());
  // Far beyond any size the tool's files can take; a seek there is a fault.
  constexpr int64_t kLimit = int64_t{1} << 32;
  // Comparing before adding keeps a huge offset from overflowing the sum. With base 10, offset -10
  // lands on 0 and -11 is refused. A position past the end is allowed: read returns 0 there and
  // write extends the file.
  if (offset < -base || offset > kLimit - base) return -EINVAL;
  f->position = base + offset;
  return f->position;
}

int64_t MemoryFiles::tell(int h) { return seek(h, 0, tilefix::Whence::kCurrent); }

int MemoryFiles::close(int h) {
  if (!handle(h)) return -EBADF;
  handles_[static_cast<size_t>(h)].reset();
  return 0;
}

int MemoryFiles::rename(const std::string& from, const std::string& to) {
  auto it = nodes_.find(from);
  if (it == nodes_.end()) return -ENOENT;
  // This pointer keeps the node alive through the erase, so renaming a file to its own name works;
  // another file at the target is replaced.
  std::shared_ptr<Node> node = it->second;
  nodes_.erase(it);
  nodes_[to] = std::move(node);
  return 0;
}

int MemoryFiles::remove(const std::string& name) { return nodes_.erase(name) ? 0 : -ENOENT; }

int MemoryFiles::get_mode(const std::string& name, unsigned* mode) {
  auto it = nodes_.find(name);
  if (it == nodes_.end()) return -ENOENT;
  *mode = it->second->mode;
  return 0;
}

int MemoryFiles::set_mode(int h, unsigned mode) {
  Handle* f = handle(h);
  if (!f) return -EBADF;
  f->node->mode = mode;
  return 0;
}

}  // namespace fuzzing
