/*
 * Wraps another file system, search and program starter so that a test can make a chosen call
 * fail, fall short, run an action first or end the process. The wrappers ask a FaultPlan through
 * count_call before passing a call on and, except for close, return its failure without touching
 * the inner host. Files opened through FaultyFileSystem report to the same plan, so counts run
 * across files. Calls are numbered from 1, and a fault set after its call has passed does not
 * fire.
 */
#include "testing/faulty_host.h"

#include <signal.h>

#include <algorithm>
#include <memory>

namespace test_support {

using platform::Code;
using platform::FileInfo;
using platform::FilePtr;
using platform::Op;
using platform::Status;

// nth counts calls of this op alone. Several faults may be set; if two name the same call, the
// later one decides.
void FaultPlan::fail(Op op, int nth, Code code, int host_code) { faults_.push_back({op, nth, code, host_code}); }

// One code serves every op set here, so a second call changes the code of the first op too.
void FaultPlan::fail_all(Op op, Code code) {
  failing_ops_.insert(op);
  failing_code_ = code;
}

// An empty set counts every op. With {kSync, kClose} and nth 3, the calls sync, write, close, sync
// fail at the last one, the third counted. Only one such fault is held, and nth 0 turns it off.
void FaultPlan::fail_counted(std::set<Op> ops, int nth, Code code, int host_code) {
  counted_ops_ = std::move(ops);
  counted_nth_ = nth;
  counted_code_ = code;
  counted_host_code_ = host_code;
}

void FaultPlan::short_write(int nth) { short_writes_.push_back(nth); }

// From the nth write on, each one fails with nothing written; 0 means the disk does not fill.
void FaultPlan::disk_full_from(int nth) { disk_full_from_ = nth; }

// The action runs inside count_call, after the call is numbered and before it reaches the host. It
// must not add actions to the same plan, whose list is being walked at that moment.
void FaultPlan::before(Op op, int nth, std::function<void()> action) {
  actions_.push_back(Action{op, nth, std::move(action)});
}

void FaultPlan::kill_at(size_t nth_call, int signal) {
  kill_at_ = nth_call;
  kill_signal_ = signal;
}

// Numbers the call, runs its actions and picks its result. A fault for one exact call comes first,
// then the counted fault, then the ops that fail throughout.
Status FaultPlan::count_call(Op op, const std::string& name) {
  // Raised before the call is logged or carried out: kill_at(1) strikes with the log empty and no
  // call done.
  if (kill_at_ != 0 && log_.size() + 1 == kill_at_) ::raise(kill_signal_);
  log_.push_back(op);
  int n = ++calls_[static_cast<int>(op)];
  for (const Action& a : actions_) {
    if (a.op == op && a.nth == n) a.run();
  }
  bool counted = counted_ops_.empty() || counted_ops_.count(op) != 0;
  if (counted) ++counted_;
  Code code = Code::kOk;
  int host_code = 0;
  for (const Fault& f : faults_) {
    if (f.op == op && f.nth == n) {
      code = f.code;
      host_code = f.host_code;
    }
  }
  if (code == Code::kOk && counted && counted_nth_ != 0 && counted_ == counted_nth_) {
    code = counted_code_;
    host_code = counted_host_code_;
  }
  // What the host lacks is no fault that fires.
  if (code == Code::kOk && failing_ops_.count(op)) return Status::failure(op, failing_code_, name);
  if (code == Code::kOk) return Status();
  fired_ = true;
  fired_op_ = op;
  fired_name_ = name;
  return Status::failure(op, code, name, host_code);
}

// Relies on count_call having counted this write already. No value lets the write through whole, 0
// stands for a full disk, and a short write gets half: 10 bytes become 5, and 1 stays 1, so that
// some of the data is left behind.
std::optional<size_t> FaultPlan::write_allowance(size_t size, const std::string& name) {
  int n = calls(Op::kWrite);
  bool full = disk_full_from_ != 0 && n >= disk_full_from_;
  bool short_now = std::find(short_writes_.begin(), short_writes_.end(), n) != short_writes_.end();
  if (!full && !short_now) return std::nullopt;
  fired_ = true;
  fired_op_ = Op::kWrite;
  fired_name_ = name;
  if (full) return 0;
  return std::min(size, std::max<size_t>(size / 2, 1));
}

namespace {

// Holds the plan by reference, so the plan must outlive the file. It has no destructor of its own:
// a file dropped without close is let go with no kClose counted.
class FaultyFile : public platform::File {
 public:
  FaultyFile(FilePtr inner, FaultPlan& plan, std::string name)
      : inner_(std::move(inner)), plan_(plan), name_(std::move(name)) {}

  Status read(void* buffer, size_t size, size_t& done) override {
    done = 0;
    if (Status s = plan_.count_call(Op::kRead, name_); !s.ok()) return s;
    return inner_->read(buffer, size, done);
  }
  Status write(const void* data, size_t size) override {
    if (Status s = plan_.count_call(Op::kWrite, name_); !s.ok()) return s;
    std::optional<size_t> allowed = plan_.write_allowance(size, name_);
    if (!allowed) return inner_->write(data, size);
    if (*allowed > 0) {
      if (Status s = inner_->write(data, *allowed); !s.ok()) return s;
    }
    // Reported even when the first part was written, so the caller sees a failure with a partial
    // file on the host.
    return Status::failure(Op::kWrite, Code::kNoSpace, name_);
  }
  Status seek(int64_t position) override {
    if (Status s = plan_.count_call(Op::kSeek, name_); !s.ok()) return s;
    return inner_->seek(position);
  }
  Status size(int64_t& size) override {
    if (Status s = plan_.count_call(Op::kSize, name_); !s.ok()) return s;
    return inner_->size(size);
  }
  Status get_stamp(platform::Stamp& stamp) override {
    if (Status s = plan_.count_call(Op::kGetStamp, name_); !s.ok()) return s;
    return inner_->get_stamp(stamp);
  }
  Status set_stamp(const platform::Stamp& stamp) override {
    if (Status s = plan_.count_call(Op::kSetStamp, name_); !s.ok()) return s;
    return inner_->set_stamp(stamp);
  }
  Status get_mode(unsigned& mode) override {
    if (Status s = plan_.count_call(Op::kGetMode, name_); !s.ok()) return s;
    return inner_->get_mode(mode);
  }
  Status set_mode(unsigned mode) override {
    if (Status s = plan_.count_call(Op::kSetMode, name_); !s.ok()) return s;
    return inner_->set_mode(mode);
  }
  Status sync() override {
    if (Status s = plan_.count_call(Op::kSync, name_); !s.ok()) return s;
    return inner_->sync();
  }
  // A failed close still releases the file, as a failed close(2) does.
  Status close() override {
    // A second close succeeds, is not counted and does not reach the inner file.
    if (closed_) return Status();
    closed_ = true;
    Status counted = plan_.count_call(Op::kClose, name_);
    Status s = inner_->close();
    return counted.ok() ? s : counted;
  }

 private:
  FilePtr inner_;
  FaultPlan& plan_;
  std::string name_;
  bool closed_ = false;
};

}  // namespace

namespace {

// Opens through `open` unless the plan fails the call; the file opened is
// wrapped so that its calls count too.
template <typename Open>
Status open_counted(FaultPlan& plan, Op op, const std::string& name, FilePtr& file, Open open) {
  if (Status s = plan.count_call(op, name); !s.ok()) return s;
  FilePtr inner;
  // A failure of the inner host is passed on as it is; file is left alone and the plan does not
  // count it as fired.
  if (Status s = open(inner); !s.ok()) return s;
  file = std::make_unique<FaultyFile>(std::move(inner), plan, name);
  return Status();
}

}  // namespace

Status FaultyFileSystem::open_read(const std::string& name, FilePtr& file) {
  return open_counted(plan_, Op::kOpenRead, name, file, [&](FilePtr& f) { return inner_.open_read(name, f); });
}

Status FaultyFileSystem::open_update(const std::string& name, FilePtr& file) {
  return open_counted(plan_, Op::kOpenUpdate, name, file, [&](FilePtr& f) { return inner_.open_update(name, f); });
}

Status FaultyFileSystem::create(const std::string& name, unsigned mode, FilePtr& file) {
  return open_counted(plan_, Op::kCreate, name, file, [&](FilePtr& f) { return inner_.create(name, mode, f); });
}

Status FaultyFileSystem::create_new(const std::string& name, unsigned mode, FilePtr& file) {
  return open_counted(plan_, Op::kCreateNew, name, file,
                      [&](FilePtr& f) { return inner_.create_new(name, mode, f); });
}

// Counted and wrapped under beside, since the temporary name is known only once the inner call has
// made it.
Status FaultyFileSystem::create_temporary(const std::string& beside, unsigned mode, FilePtr& file,
                                          std::string& name) {
  return open_counted(plan_, Op::kCreateTemporary, beside, file,
                      [&](FilePtr& f) { return inner_.create_temporary(beside, mode, f, name); });
}

Status FaultyFileSystem::stat(const std::string& name, FileInfo& info) {
  if (Status s = plan_.count_call(Op::kStat, name); !s.ok()) return s;
  return inner_.stat(name, info);
}

Status FaultyFileSystem::stat_entry(const std::string& name, FileInfo& info) {
  if (Status s = plan_.count_call(Op::kStatEntry, name); !s.ok()) return s;
  return inner_.stat_entry(name, info);
}

// A failed look counts as nothing there.
bool FaultyFileSystem::exists(const std::string& name) {
  // Shares the kStat count with stat: after one stat, this is the second kStat.
  if (!plan_.count_call(Op::kStat, name).ok()) return false;
  return inner_.exists(name);
}

Status FaultyFileSystem::list(const std::string& dir, std::vector<std::string>& names) {
  names.clear();
  if (Status s = plan_.count_call(Op::kList, dir); !s.ok()) return s;
  return inner_.list(dir, names);
}

Status FaultyFileSystem::rename(const std::string& from, const std::string& to) {
  if (Status s = plan_.count_call(Op::kRename, from); !s.ok()) return s;
  return inner_.rename(from, to);
}

Status FaultyFileSystem::replace_saved(const std::string& from, const std::string& to,
                                       const platform::FileInfo& saved, bool& displaced) {
  displaced = false;
  // Counted as kRename, so a fault for the nth rename strikes rename and replace_saved alike.
  if (Status s = plan_.count_call(Op::kRename, from); !s.ok()) return s;
  return inner_.replace_saved(from, to, saved, displaced);
}

Status FaultyFileSystem::rename_new(const std::string& from, const std::string& to) {
  if (Status s = plan_.count_call(Op::kRenameNew, from); !s.ok()) return s;
  return inner_.rename_new(from, to);
}

Status FaultyFileSystem::link_new(const std::string& from, const std::string& to) {
  if (Status s = plan_.count_call(Op::kLinkNew, from); !s.ok()) return s;
  return inner_.link_new(from, to);
}

Status FaultyFileSystem::remove(const std::string& name) {
  if (Status s = plan_.count_call(Op::kRemove, name); !s.ok()) return s;
  return inner_.remove(name);
}

Status FaultyFileSystem::change_directory(const std::string& path) {
  if (Status s = plan_.count_call(Op::kChangeDirectory, path); !s.ok()) return s;
  return inner_.change_directory(path);
}

Status FaultyFileSystem::lock_directory(const std::string& dir, platform::LockPtr& lock) {
  if (Status s = plan_.count_call(Op::kLockDirectory, dir); !s.ok()) return s;
  return inner_.lock_directory(dir, lock);
}

Status FaultyFileSystem::hold_directory(const std::string& dir, platform::LockPtr& hold) {
  // Shares the kLockDirectory count with lock_directory, so nth runs over both.
  if (Status s = plan_.count_call(Op::kLockDirectory, dir); !s.ok()) return s;
  return inner_.hold_directory(dir, hold);
}

Status FaultySearch::find_first(const std::string& pattern, uint8_t mask, platform::FindData& data) {
  if (Status s = plan_.count_call(Op::kFindFirst, pattern); !s.ok()) return s;
  return inner_.find_first(pattern, mask, data);
}

Status FaultySearch::find_next(platform::FindData& data) {
  if (Status s = plan_.count_call(Op::kFindNext, data.name); !s.ok()) return s;
  return inner_.find_next(data);
}

Status FaultyPrograms::run(const std::string& program, const std::string& command_tail, int& exit_status) {
  // Set before the plan is asked, so a start that it fails leaves -1 and no status from an earlier
  // run.
  exit_status = -1;
  if (Status s = plan_.count_call(Op::kStartProgram, program); !s.ok()) return s;
  return inner_.run(program, command_tail, exit_status);
}

}  // namespace test_support
