// The host layer with chosen calls failing, over any other host: one list of
// operations (platform::Op), one plan of faults, for every test of the tool,
// the installer and the layer itself.  It counts every call, so that a sweep
// can run once to learn the calls and then once for each call in turn.
#pragma once

#include <csignal>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/directory_search.h"
#include "platform/file_system.h"
#include "platform/forwarding_file_system.h"
#include "platform/host.h"
#include "platform/programs.h"
#include "platform/status.h"

namespace test_support {

class FaultPlan {
 public:
  // The nth call (from 1) of `op` fails with `code` and does nothing.
  void fail(platform::Op op, int nth, platform::Code code = platform::Code::kFailure, int host_code = 0);
  // Every call of `op` fails with `code` and does nothing: a host without
  // the thing (link_new with kNotSupported: a file system without hard
  // links).  This counts as no fault that fired.
  void fail_all(platform::Op op, platform::Code code);
  // The nth call (from 1) among the calls of `ops` (every call when empty)
  // fails with `code` and does nothing: for sweeps over all calls.
  // With nth 0 the calls are only counted, as a sweep's first run needs.
  void fail_counted(std::set<platform::Op> ops, int nth, platform::Code code = platform::Code::kFailure,
                    int host_code = 0);
  // The nth write (from 1) writes the first half of its bytes (at least
  // one) and then fails with kNoSpace: a disk that filled up during it.
  void short_write(int nth);
  // From the nth write (from 1) on, every write fails with kNoSpace.
  void disk_full_from(int nth);
  // Just before the nth call (from 1) of `op` goes on, `action` runs:
  // another program doing something at exactly that moment.  The action
  // must not call this host.
  void before(platform::Op op, int nth, std::function<void()> action);
  // The process gets `signal` (SIGKILL: it ends) just before its nth call
  // (from 1) of any operation: a crash, or Ctrl-C, at a chosen point of a run.
  void kill_at(size_t nth_call, int signal = SIGKILL);

  int calls(platform::Op op) const { return calls_[static_cast<int>(op)]; }
  // Every call so far, in order, and how many of them counted for
  // fail_counted.
  const std::vector<platform::Op>& log() const { return log_; }
  int counted_calls() const { return counted_; }
  // Whether a fault has fired, which call it was and the name it was about
  // (for a call on an open file, the name it was opened with).
  bool fired() const { return fired_; }
  platform::Op fired_op() const { return fired_op_; }
  const std::string& fired_name() const { return fired_name_; }

  // For the wrappers: counts a call of `op` on `name`; the failure it must
  // end in, or ok.
  platform::Status count_call(platform::Op op, const std::string& name);
  // For the wrappers' writes, after count_call: how many of `size` bytes
  // go through before the write fails with kNoSpace; nullopt when it does
  // not fail (a one-byte short write writes its byte and fails all the same).
  std::optional<size_t> write_allowance(size_t size, const std::string& name);

 private:
  struct Fault {
    platform::Op op;
    int nth;
    platform::Code code;
    int host_code;
  };
  std::vector<Fault> faults_;
  struct Action {
    platform::Op op;
    int nth;
    std::function<void()> run;
  };
  std::vector<Action> actions_;
  std::set<platform::Op> failing_ops_;
  platform::Code failing_code_ = platform::Code::kFailure;
  std::set<platform::Op> counted_ops_;
  int counted_nth_ = 0;
  platform::Code counted_code_ = platform::Code::kFailure;
  int counted_host_code_ = 0;
  std::vector<int> short_writes_;
  int disk_full_from_ = 0;
  size_t kill_at_ = 0;
  int kill_signal_ = SIGKILL;
  std::vector<platform::Op> log_;
  int calls_[platform::kOpCount] = {};
  int counted_ = 0;
  bool fired_ = false;
  platform::Op fired_op_ = platform::Op::kOpenRead;
  std::string fired_name_;
};

// A FileSystem that passes every call to `inner` unless `plan` says it
// fails; the files it opens are wrapped likewise.
class FaultyFileSystem : public platform::ForwardingFileSystem {
 public:
  FaultyFileSystem(platform::FileSystem& inner, FaultPlan& plan) : ForwardingFileSystem(inner), plan_(plan) {}

  platform::Status open_read(const std::string& name, platform::FilePtr& file) override;
  platform::Status open_update(const std::string& name, platform::FilePtr& file) override;
  platform::Status create(const std::string& name, unsigned mode, platform::FilePtr& file) override;
  platform::Status create_new(const std::string& name, unsigned mode, platform::FilePtr& file) override;
  platform::Status create_temporary(const std::string& beside, unsigned mode, platform::FilePtr& file,
                                    std::string& name) override;
  platform::Status stat(const std::string& name, platform::FileInfo& info) override;
  platform::Status stat_entry(const std::string& name, platform::FileInfo& info) override;
  bool exists(const std::string& name) override;
  platform::Status list(const std::string& dir, std::vector<std::string>& names) override;
  platform::Status rename(const std::string& from, const std::string& to) override;
  // Counted and failed as a rename.
  platform::Status replace_saved(const std::string& from, const std::string& to, const platform::FileInfo& saved,
                                 bool& displaced) override;
  platform::Status rename_new(const std::string& from, const std::string& to) override;
  platform::Status link_new(const std::string& from, const std::string& to) override;
  platform::Status remove(const std::string& name) override;
  platform::Status change_directory(const std::string& path) override;
  platform::Status lock_directory(const std::string& dir, platform::LockPtr& lock) override;
  platform::Status hold_directory(const std::string& dir, platform::LockPtr& hold) override;

 private:
  FaultPlan& plan_;
};

class FaultySearch : public platform::DirectorySearch {
 public:
  FaultySearch(platform::DirectorySearch& inner, FaultPlan& plan) : inner_(inner), plan_(plan) {}
  platform::Status find_first(const std::string& pattern, uint8_t mask, platform::FindData& data) override;
  platform::Status find_next(platform::FindData& data) override;

 private:
  platform::DirectorySearch& inner_;
  FaultPlan& plan_;
};

class FaultyPrograms : public platform::Programs {
 public:
  FaultyPrograms(platform::Programs& inner, FaultPlan& plan) : inner_(inner), plan_(plan) {}
  platform::Status run(const std::string& program, const std::string& command_tail, int& exit_status) override;
  std::string path_variable() override { return inner_.path_variable(); }
  std::string program_directory() override { return inner_.program_directory(); }

 private:
  platform::Programs& inner_;
  FaultPlan& plan_;
};

// All three over a host, with one plan.
class FaultyHost {
 public:
  explicit FaultyHost(platform::Host inner)
      : files_(inner.files, plan), search_(inner.search, plan), programs_(inner.programs, plan), rules_(inner.rules) {}
  FaultyHost(const FaultyHost&) = delete;
  FaultyHost& operator=(const FaultyHost&) = delete;

  FaultPlan plan;
  platform::Host host() { return platform::Host{files_, search_, programs_, rules_}; }

 private:
  FaultyFileSystem files_;
  FaultySearch search_;
  FaultyPrograms programs_;
  platform::HostRules rules_;
};

}  // namespace test_support
