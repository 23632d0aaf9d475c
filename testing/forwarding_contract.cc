/*
 * Checks that a wrapping file system hands its calls on to the one inside, with the right names,
 * and brings the outputs back. The recording file system turns a call into one line of text and
 * answers with success and fixed outputs. calls_not_forwarded then makes the calls through the
 * wrapper one at a time and compares the last recorded line with the one it wants. The recorded
 * text and fixed outputs on one side and the table on the other must therefore change together.
 */
#include "testing/forwarding_contract.h"

#include <memory>

namespace test_support {

using platform::FileInfo;
using platform::FilePtr;
using platform::LockPtr;
using platform::Status;

namespace {

// Succeeds at everything and holds nothing. The check asks only whether a file came back, and a
// read of 0 bytes ends a reading loop at once.
class EmptyFile : public platform::File {
 public:
  Status read(void*, size_t, size_t& done) override {
    done = 0;
    return Status();
  }
  Status write(const void*, size_t) override { return Status(); }
  Status seek(int64_t) override { return Status(); }
  Status size(int64_t& size) override {
    size = 0;
    return Status();
  }
  Status get_stamp(platform::Stamp& stamp) override {
    stamp = platform::Stamp();
    return Status();
  }
  Status set_stamp(const platform::Stamp&) override { return Status(); }
  Status get_mode(unsigned& mode) override {
    mode = 0644;
    return Status();
  }
  Status set_mode(unsigned) override { return Status(); }
  Status close() override { return Status(); }
};

// Adds nothing to Lock; it exists so that a non-null pointer can be handed back.
class EmptyLock : public platform::Lock {};

Status opened(FilePtr& file) {
  file = std::make_unique<EmptyFile>();
  return Status();
}

Status locked(LockPtr& lock) {
  lock = std::make_unique<EmptyLock>();
  return Status();
}

Status looked(FileInfo& info) {
  info = FileInfo();
  info.kind = platform::EntryKind::kFile;
  // The mark by which the table knows that the info came from here.
  info.size = 7;
  return Status();
}

}  // namespace

Status RecordingFileSystem::open_read(const std::string& name, FilePtr& file) {
  calls.push_back("open_read " + name);
  return opened(file);
}

Status RecordingFileSystem::open_update(const std::string& name, FilePtr& file) {
  calls.push_back("open_update " + name);
  return opened(file);
}

Status RecordingFileSystem::create(const std::string& name, unsigned mode, FilePtr& file) {
  // to_string writes the mode in decimal, so 0644 is recorded as 420 and 0600 as 384; the table
  // spells them that way.
  calls.push_back("create " + name + " " + std::to_string(mode));
  return opened(file);
}

Status RecordingFileSystem::create_new(const std::string& name, unsigned mode, FilePtr& file) {
  calls.push_back("create_new " + name + " " + std::to_string(mode));
  return opened(file);
}

Status RecordingFileSystem::create_temporary(const std::string& beside, unsigned mode, FilePtr& file,
                                             std::string& name) {
  calls.push_back("create_temporary " + beside + " " + std::to_string(mode));
  name = "tmp";
  return opened(file);
}

Status RecordingFileSystem::stat(const std::string& name, FileInfo& info) {
  calls.push_back("stat " + name);
  return looked(info);
}

Status RecordingFileSystem::stat_entry(const std::string& name, FileInfo& info) {
  calls.push_back("stat_entry " + name);
  return looked(info);
}

bool RecordingFileSystem::exists(const std::string& name) {
  calls.push_back("exists " + name);
  // Answers true for any name, so a wrapper that says false on its own account is noticed.
  return true;
}

Status RecordingFileSystem::list(const std::string& dir, std::vector<std::string>& names) {
  calls.push_back("list " + dir);
  names = {"x"};
  return Status();
}

Status RecordingFileSystem::rename(const std::string& from, const std::string& to) {
  calls.push_back("rename " + from + " " + to);
  return Status();
}

Status RecordingFileSystem::replace_saved(const std::string& from, const std::string& to, const FileInfo& saved,
                                          bool& displaced) {
  // Of `saved` only the inode is recorded; the table passes 42, which shows whether the caller's
  // info arrived.
  calls.push_back("replace_saved " + from + " " + to + " " + std::to_string(saved.inode));
  // The caller's flag starts out false, so true there means that the reference was passed through.
  displaced = true;
  return Status();
}

Status RecordingFileSystem::rename_new(const std::string& from, const std::string& to) {
  calls.push_back("rename_new " + from + " " + to);
  return Status();
}

Status RecordingFileSystem::link_new(const std::string& from, const std::string& to) {
  calls.push_back("link_new " + from + " " + to);
  return Status();
}

Status RecordingFileSystem::remove(const std::string& name) {
  calls.push_back("remove " + name);
  return Status();
}

Status RecordingFileSystem::change_directory(const std::string& path) {
  calls.push_back("change_directory " + path);
  return Status();
}

Status RecordingFileSystem::lock_directory(const std::string& dir, LockPtr& lock) {
  calls.push_back("lock_directory " + dir);
  return locked(lock);
}

Status RecordingFileSystem::hold_directory(const std::string& dir, LockPtr& hold) {
  calls.push_back("hold_directory " + dir);
  return locked(hold);
}

// `inner` must be the file system that `wrapper` passes its calls to, and `rewrite` must give the
// name the wrapper should pass on for a given one. An empty result means that every call arrived
// and was answered. Whatever `inner` had recorded before is cleared.
std::vector<std::string> calls_not_forwarded(platform::FileSystem& wrapper, RecordingFileSystem& inner,
                                             const NameRewrite& rewrite) {
  // Two different names, so that a wrapper swapping from and to is caught.
  const std::string a = "game/a.map";
  const std::string b = "game/b.map";
  const std::string ra = rewrite(a);
  const std::string rb = rewrite(b);
  FilePtr file;
  FileInfo info;
  LockPtr lock;
  std::string name;
  std::vector<std::string> names;
  bool displaced = false;
  FileInfo saved;
  saved.inode = 42;
  // The functions hold references to the locals above and run only in the loop below, while those
  // are alive.
  struct Call {
    std::string expected;
    std::function<bool()> make;  // the call, and whether its outputs came back
  };
  const Call calls[] = {
      {"open_read " + ra, [&] { return wrapper.open_read(a, file).ok() && file; }},
      {"open_update " + ra, [&] { return wrapper.open_update(a, file).ok() && file; }},
      {"create " + ra + " 420", [&] { return wrapper.create(a, 0644, file).ok() && file; }},
      {"create_new " + ra + " 384", [&] { return wrapper.create_new(a, 0600, file).ok() && file; }},
      {"create_temporary " + ra + " 420",
       [&] { return wrapper.create_temporary(a, 0644, file, name).ok() && file && name == "tmp"; }},
      {"stat " + ra, [&] { return wrapper.stat(a, info).ok() && info.size == 7; }},
      {"stat_entry " + ra, [&] { return wrapper.stat_entry(a, info).ok() && info.size == 7; }},
      {"exists " + ra, [&] { return wrapper.exists(a); }},
      {"list " + ra, [&] { return wrapper.list(a, names).ok() && names == std::vector<std::string>{"x"}; }},
      {"rename " + ra + " " + rb, [&] { return wrapper.rename(a, b).ok(); }},
      {"replace_saved " + ra + " " + rb + " 42",
       [&] { return wrapper.replace_saved(a, b, saved, displaced).ok() && displaced; }},
      {"rename_new " + ra + " " + rb, [&] { return wrapper.rename_new(a, b).ok(); }},
      {"link_new " + ra + " " + rb, [&] { return wrapper.link_new(a, b).ok(); }},
      {"remove " + ra, [&] { return wrapper.remove(a).ok(); }},
      {"change_directory " + ra, [&] { return wrapper.change_directory(a).ok(); }},
      {"lock_directory " + ra, [&] { return wrapper.lock_directory(a, lock).ok() && lock; }},
      {"hold_directory " + ra, [&] { return wrapper.hold_directory(a, lock).ok() && lock; }},
  };
  std::vector<std::string> wrong;
  for (const Call& call : calls) {
    // Without these resets a file or lock from an earlier row would pass for an answer to this
    // one.
    file.reset();
    lock.reset();
    inner.calls.clear();
    const bool answered = call.make();
    // Only the last recorded call is compared, so a wrapper may make other calls on `inner` before
    // the expected one.
    const std::string got = inner.calls.empty() ? "nothing" : inner.calls.back();
    if (got != call.expected) wrong.push_back("wanted " + call.expected + ", got " + got);
    // Judged apart from the recorded text: a call that arrives correctly but loses its output is
    // still listed, and one row can add two messages.
    if (!answered) wrong.push_back("no answer from " + call.expected);
  }
  return wrong;
}

}  // namespace test_support
