// The host layer with chosen calls failing, for tests.
#include <signal.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "installer/dos.h"

namespace dos {

// Faults are searched in the order they were added, so of two for the same call the earlier one
// decides.
void FaultPlan::fail(Op op, int nth, int code) { faults_.push_back({op, nth, code}); }

const char* op_name(Op op) {
  // Indexed by the enumerator's value, so the names stand in the order of Op. The assertion
  // catches a missing name but not two that are swapped.
  static const char* const names[] = {
      "open_read", "create",       "create_new", "read",      "write",
      "close",     "get_attributes", "get_stamp", "set_stamp", "get_execute_bits",
      "get_identity", "find_first", "find_next", "change_directory", "execute"};
  static_assert(std::size(names) == kOpCount);
  return names[static_cast<int>(op)];
}

void FaultPlan::short_write(int nth) { short_writes_.push_back(nth); }

void FaultPlan::kill_at(size_t nth_call) { kill_at_ = nth_call; }

// Each wrapper calls this exactly once per operation, before the inner service, so failing calls
// are counted and logged too.
int FaultPlan::count_call(Op op) {
  // log_ holds the calls made so far: with kill_at(1) the process ends before its first call. Zero
  // means no kill. SIGKILL cannot be caught, so no destructor or other cleanup runs.
  if (kill_at_ != 0 && log_.size() + 1 == kill_at_) ::raise(SIGKILL);
  log_.push_back(op);
  // Raised first, so that the first call is number 1. After fail(Op::read, 2, 5) the second read
  // returns 5 and the third passes.
  int n = ++calls_[static_cast<int>(op)];
  for (const Fault& f : faults_) {
    if (f.op == op && f.nth == n) return f.code;
  }
  return 0;
}

bool FaultPlan::short_write_due() const {
  // Right only after count_call(Op::write), which has already counted the write now under way.
  int n = calls(Op::write);
  return std::find(short_writes_.begin(), short_writes_.end(), n) != short_writes_.end();
}

namespace {

// Handles that a failed copy leaves open are the process's to close at its
// end; a test process lives on, so the wrapper closes them when it goes.
class FaultyFiles : public Files {
 public:
  FaultyFiles(Files& inner, FaultPlan& plan) : inner_(inner), plan_(plan) {}
  ~FaultyFiles() override {
    for (Handle h : open_) inner_.close(h);
  }

  int open_read(const std::string& name, Handle& handle) override {
    // A planned fault returns before the inner call, so no file is opened and `handle` keeps its
    // old value.
    if (int code = plan_.count_call(Op::open_read)) return code;
    int code = inner_.open_read(name, handle);
    // Only a successful open gives a handle that has to be closed later.
    if (code == 0) open_.insert(handle);
    return code;
  }
  int create(const std::string& name, unsigned execute_bits, Handle& handle) override {
    if (int code = plan_.count_call(Op::create)) return code;
    int code = inner_.create(name, execute_bits, handle);
    if (code == 0) open_.insert(handle);
    return code;
  }
  int create_new(const std::string& name, unsigned execute_bits, Handle& handle) override {
    if (int code = plan_.count_call(Op::create_new)) return code;
    int code = inner_.create_new(name, execute_bits, handle);
    if (code == 0) open_.insert(handle);
    return code;
  }
  int read(Handle handle, void* buffer, size_t count, size_t& done) override {
    if (int code = plan_.count_call(Op::read)) return code;
    return inner_.read(handle, buffer, count, done);
  }
  int write(Handle handle, const void* buffer, size_t count, size_t& done) override {
    if (int code = plan_.count_call(Op::write)) return code;
    // Rounds down: 7 bytes become 3, and 1 becomes 0. `done` comes from the inner write, so the
    // caller sees fewer bytes than it asked for and a code of 0.
    if (plan_.short_write_due()) count /= 2;
    return inner_.write(handle, buffer, count, done);
  }
  // A failing close still releases the handle, so that nothing leaks.
  int close(Handle handle) override {
    int fault = plan_.count_call(Op::close);
    // Forgotten before the close, so that the destructor cannot close the same number again after
    // the host has given it to another file. A planned fault outranks the real result.
    open_.erase(handle);
    int code = inner_.close(handle);
    return fault ? fault : code;
  }
  int get_attributes(const std::string& name, uint8_t& attributes) override {
    if (int code = plan_.count_call(Op::get_attributes)) return code;
    return inner_.get_attributes(name, attributes);
  }
  int get_stamp(Handle handle, Stamp& stamp) override {
    if (int code = plan_.count_call(Op::get_stamp)) return code;
    return inner_.get_stamp(handle, stamp);
  }
  int set_stamp(Handle handle, const Stamp& stamp) override {
    if (int code = plan_.count_call(Op::set_stamp)) return code;
    return inner_.set_stamp(handle, stamp);
  }
  int get_execute_bits(Handle handle, unsigned& execute_bits) override {
    if (int code = plan_.count_call(Op::get_execute_bits)) return code;
    return inner_.get_execute_bits(handle, execute_bits);
  }
  int get_identity(const std::string& name, FileIdentity& identity) override {
    if (int code = plan_.count_call(Op::get_identity)) return code;
    return inner_.get_identity(name, identity);
  }

 private:
  Files& inner_;
  FaultPlan& plan_;
  std::set<Handle> open_;
};

// The two searches are counted apart. A planned failure leaves `data` as it was, so the search
// state does not move on.
class FaultySearch : public DirectorySearch {
 public:
  FaultySearch(DirectorySearch& inner, FaultPlan& plan) : inner_(inner), plan_(plan) {}
  int find_first(const std::string& pattern, uint8_t mask, FindData& data) override {
    if (int code = plan_.count_call(Op::find_first)) return code;
    return inner_.find_first(pattern, mask, data);
  }
  int find_next(FindData& data) override {
    if (int code = plan_.count_call(Op::find_next)) return code;
    return inner_.find_next(data);
  }

 private:
  DirectorySearch& inner_;
  FaultPlan& plan_;
};

class FaultyDirectory : public Directory {
 public:
  FaultyDirectory(Directory& inner, FaultPlan& plan) : inner_(inner), plan_(plan) {}
  int change_directory(const std::string& path) override {
    if (int code = plan_.count_call(Op::change_directory)) return code;
    return inner_.change_directory(path);
  }

 private:
  Directory& inner_;
  FaultPlan& plan_;
};

class FaultyLoader : public Loader {
 public:
  FaultyLoader(Loader& inner, FaultPlan& plan) : inner_(inner), plan_(plan) {}
  // A planned failure means that the program is never started.
  int execute(const std::string& program, const std::string& command_tail) override {
    if (int code = plan_.count_call(Op::execute)) return code;
    return inner_.execute(program, command_tail);
  }

 private:
  Loader& inner_;
  FaultPlan& plan_;
};

}  // namespace

struct FaultyServices::Parts {
  // The environment is passed on unwrapped: it has no Op and returns no code that could fail.
  Parts(Services& inner, FaultPlan& plan)
      : files(inner.files, plan),
        search(inner.search, plan),
        directory(inner.directory, plan),
        loader(inner.loader, plan),
        services{files, search, directory, loader, inner.environment} {}
  FaultyFiles files;
  FaultySearch search;
  FaultyDirectory directory;
  FaultyLoader loader;
  // Refers to the wrappers above, so a Parts must stay where it was built; a copy would still
  // point into the first one.
  Services services;
};

// `plan` is declared before parts_, so it exists when the wrappers take their reference and
// outlives them. `inner` must outlive this object too, since the leftover handles are closed
// through it.
FaultyServices::FaultyServices(Services& inner) : parts_(std::make_unique<Parts>(inner, plan)) {}

// Defined here, where Parts is complete, as unique_ptr needs that to delete it.
FaultyServices::~FaultyServices() = default;

// The wrappers refer to `plan` itself, so faults added after this call still take effect.
Services& FaultyServices::services() { return parts_->services; }

}  // namespace dos
