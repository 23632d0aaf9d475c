/*
 * Counts the calls made on a wrapped file system and makes one of them fail as the plan says. Each
 * override asks hit() first, or in close() last, and either returns the planned failure or passes
 * the call to inner_. Successful opens go through opened(), which records the name and whether the
 * handle is an output, so later calls on that handle can report a file. The counter and the fired
 * state last as long as the object, so each run of a sweep needs a new one.
 */
#include "tool/faulty_file_ops.h"

namespace tilefix::testing {

const char* op_name(Op op) {
  switch (op) {
    case Op::kFindEntry:
      return "find_entry";
    case Op::kOpenRead:
      return "open_read";
    case Op::kCreateNew:
      return "create_new";
    case Op::kOpenUpdate:
      return "open_update";
    case Op::kRead:
      return "read";
    case Op::kWrite:
      return "write";
    case Op::kSeek:
      return "seek";
    case Op::kTell:
      return "tell";
    case Op::kClose:
      return "close";
    case Op::kCloseOutput:
      return "close of an output";
    case Op::kRename:
      return "rename";
    case Op::kRemove:
      return "remove";
    case Op::kGetMode:
      return "get_mode";
    case Op::kSetMode:
      return "set_mode";
  }
  return "?";
}

bool FaultyFileOps::hit(Op op, const std::string& name) {
  // Calls outside the counted set leave calls_ alone. With counted = {kWrite} and fail_at = 2, an
  // open and two writes fail at the second write.
  if (!plan_.counted.empty() && plan_.counted.count(op) == 0) return false;
  // calls_ is at least 1 here, so a fail_at of 0 never matches. It keeps growing after the match,
  // so this fires at most once.
  if (++calls_ != plan_.fail_at) return false;
  fired_ = true;
  fired_op_ = op;
  fired_name_ = name;
  return true;
}

int FaultyFileOps::opened(int handle, const std::string& name, bool writable) {
  // A negative errno passes through unrecorded, whether it came from inner_ or not.
  if (handle >= 0) {
    names_[handle] = name;
    if (writable) outputs_.insert(handle);
  }
  return handle;
}

std::string FaultyFileOps::name_of(int handle) const {
  auto it = names_.find(handle);
  return it == names_.end() ? std::string() : it->second;
}

platform::EntryLookup FaultyFileOps::find_entry(const std::string& name) {
  if (hit(Op::kFindEntry, name)) return {std::nullopt, plan_.error};
  return inner_.find_entry(name);
}

int FaultyFileOps::open_read(const std::string& name) {
  return hit(Op::kOpenRead, name) ? -plan_.error : opened(inner_.open_read(name), name, false);
}

int FaultyFileOps::create_new(const std::string& name) {
  return hit(Op::kCreateNew, name) ? -plan_.error : opened(inner_.create_new(name), name, true);
}

int FaultyFileOps::open_update(const std::string& name) {
  return hit(Op::kOpenUpdate, name) ? -plan_.error : opened(inner_.open_update(name), name, true);
}

long FaultyFileOps::read(int handle, void* buffer, size_t size) {
  return hit(Op::kRead, name_of(handle)) ? -plan_.error : inner_.read(handle, buffer, size);
}

long FaultyFileOps::write(int handle, const void* buffer, size_t size) {
  // A full disk stays full.
  if (fired_ && plan_.disk_full) return -ENOSPC;
  if (!hit(Op::kWrite, name_of(handle))) return inner_.write(handle, buffer, size);
  // Half of 5 bytes is 2, and a single byte is taken whole, so the caller sees progress and must
  // write the rest itself. A write of size 0 has nothing to split and returns the error.
  if (plan_.short_write && size > 0) return inner_.write(handle, buffer, size > 1 ? size / 2 : 1);
  return -plan_.error;
}

int64_t FaultyFileOps::seek(int handle, int64_t offset, Whence whence) {
  return hit(Op::kSeek, name_of(handle)) ? -plan_.error : inner_.seek(handle, offset, whence);
}

int64_t FaultyFileOps::tell(int handle) { return hit(Op::kTell, name_of(handle)) ? -plan_.error : inner_.tell(handle); }

int FaultyFileOps::close(int handle) {
  // Both records are read before they are erased, because the system may give the same handle
  // number to the next open.
  bool writable = outputs_.erase(handle) > 0;
  std::string name = name_of(handle);
  names_.erase(handle);
  // The handle is gone whether or not the close reports an error, as on POSIX.
  int r = inner_.close(handle);
  return hit(writable ? Op::kCloseOutput : Op::kClose, name) ? -plan_.error : r;
}

int FaultyFileOps::rename(const std::string& from, const std::string& to) {
  // The target is the name recorded for a failed rename.
  return hit(Op::kRename, to) ? -plan_.error : inner_.rename(from, to);
}

int FaultyFileOps::remove(const std::string& name) {
  return hit(Op::kRemove, name) ? -plan_.error : inner_.remove(name);
}

int FaultyFileOps::get_mode(const std::string& name, unsigned* mode) {
  return hit(Op::kGetMode, name) ? -plan_.error : inner_.get_mode(name, mode);
}

int FaultyFileOps::set_mode(int handle, unsigned mode) {
  return hit(Op::kSetMode, name_of(handle)) ? -plan_.error : inner_.set_mode(handle, mode);
}

}  // namespace tilefix::testing
