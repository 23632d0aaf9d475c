// A file system for tests that counts every call the tool makes and fails the
// one chosen: with an errno, as a write that takes only part of its bytes, or
// as a disk that is full from then on.  A sweep runs the tool once to count
// its calls and then once for each call in turn.
#pragma once

#include <cerrno>
#include <map>
#include <set>
#include <string>

#include "tool/file_io.h"

namespace tilefix::testing {

// The calls of FileOps.  A close is kCloseOutput when its handle was opened
// for writing (create_new, open_update), kClose when it was opened to read.
enum class Op {
  kFindEntry,
  kOpenRead,
  kCreateNew,
  kOpenUpdate,
  kRead,
  kWrite,
  kSeek,
  kTell,
  kClose,
  kCloseOutput,
  kRename,
  kRemove,
  kGetMode,
  kSetMode,
};
const char* op_name(Op op);

struct FaultPlan {
  // The counted call that fails, counting from 1; 0 lets every call through.
  int fail_at = 0;
  // The calls that count; empty counts every call.
  std::set<Op> counted;
  // What the failing call returns.  A failing find_entry finds nothing and
  // reports the error, as when the directory cannot be listed.
  int error = EIO;
  // A failing write takes the first half of its bytes (at least one) and
  // reports that, instead of returning the error.
  bool short_write = false;
  // From the failing call on, every write fails with ENOSPC.
  bool disk_full = false;
};

class FaultyFileOps : public ForwardingFileOps {
 public:
  FaultyFileOps(FileOps& inner, FaultPlan plan) : ForwardingFileOps(inner), plan_(std::move(plan)) {}

  // Counted calls so far.
  int calls() const { return calls_; }
  bool fired() const { return fired_; }
  // The call that failed, and the file it was about: the name it was given,
  // or for a call on a handle the name that the handle was opened with.
  Op fired_op() const { return fired_op_; }
  const std::string& fired_name() const { return fired_name_; }

  platform::EntryLookup find_entry(const std::string& name) override;
  int open_read(const std::string& name) override;
  int create_new(const std::string& name) override;
  int open_update(const std::string& name) override;
  long read(int handle, void* buffer, size_t size) override;
  long write(int handle, const void* buffer, size_t size) override;
  int64_t seek(int handle, int64_t offset, Whence whence) override;
  int64_t tell(int handle) override;
  int close(int handle) override;
  int rename(const std::string& from, const std::string& to) override;
  int remove(const std::string& name) override;
  int get_mode(const std::string& name, unsigned* mode) override;
  int set_mode(int handle, unsigned mode) override;

 private:
  // True when this call is the one that fails.
  bool hit(Op op, const std::string& name);
  int opened(int handle, const std::string& name, bool writable);
  std::string name_of(int handle) const;

  FaultPlan plan_;
  int calls_ = 0;
  bool fired_ = false;
  Op fired_op_ = Op::kFindEntry;
  std::string fired_name_;
  std::map<int, std::string> names_;
  std::set<int> outputs_;
};

}  // namespace tilefix::testing
