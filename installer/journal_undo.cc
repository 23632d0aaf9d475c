#include "installer/journal_undo.h"

#include <algorithm>
#include <vector>

#include "installer/journal.h"

namespace installer {

namespace {

using platform::Status;
using Put = JournalStep::Put;

// The steps an undo holds at once.
constexpr size_t kUndoBatch = 32;

// What an entry of the game directory is now.
struct Entry {
  bool missing = true;
  bool file = false;  // a regular file of its own, whose mark is read
  platform::FileInfo info;
  FileMark mark;
};

Status look_at(platform::FileSystem& files, const std::string& path, Entry& entry) {
  Status s = files.stat_entry(path, entry.info);
  if (s.is_missing()) return Status();
  entry.missing = false;
  entry.file = s.ok() && entry.info.kind == platform::EntryKind::kFile;
  return entry.file ? read_mark(files, path, entry.mark) : s;
}

void note(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// Takes one step back, from what the directory holds now.
// Whether the files at `a` and `b` hold the same bytes (both of `size`);
// false when either cannot be read.
bool same_bytes(platform::FileSystem& files, const std::string& a, const std::string& b, int64_t size) {
  platform::FilePtr in_a, in_b;
  if (!files.open_read(a, in_a).ok() || !files.open_read(b, in_b).ok()) return false;
  char block_a[128], block_b[128];
  bool same = true;
  for (int64_t left = size; same && left > 0;) {
    size_t got_a = 0, got_b = 0;
    const size_t want = left < int64_t{sizeof block_a} ? static_cast<size_t>(left) : sizeof block_a;
    same = in_a->read(block_a, want, got_a).ok() && in_b->read(block_b, want, got_b).ok() && got_a == want &&
           got_b == want && std::equal(block_a, block_a + want, block_b);
    left -= static_cast<int64_t>(want);
  }
  in_a->close();
  in_b->close();
  return same;
}

// Whether the temporary at `path` may hold what another program saved at
// the step's name while the copy was made: the copy's exchange leaves that
// file under the temporary's name (until it is given a backup name), once
// the copy is in place.  Such a file is neither the copy nor the file saved.
bool holds_displaced_file(platform::FileSystem& files, const std::string& path, const JournalStep& step,
                          const Entry& now, const Entry& saved) {
  if (!step.saved || step.put != Put::kMark || !now.file || !(now.mark == step.mark)) return false;
  Entry temporary;
  if (!look_at(files, path, temporary).ok() || !temporary.file) return false;
  return !(saved.file && temporary.info.same_file(saved.info)) && !(temporary.mark == step.before) &&
         !(temporary.mark == step.mark);
}

Status undo_step(platform::FileSystem& files, const std::string& directory, char separator, const JournalStep& step,
                 UndoResult& result) {
  const std::string path = in_directory(directory, step.name, separator),
                    backup = in_directory(directory, step.backup, separator);
  Entry now, saved;
  Status s;
  if (!step.name.empty()) s = look_at(files, path, now);
  if (s.ok() && step.saved) s = look_at(files, backup, saved);
  if (!s.ok()) return s;
  for (size_t i = step.temporaries.size(); i > 0; --i) {
    const std::string temporary = in_directory(directory, step.temporaries[i - 1], separator);
    if (holds_displaced_file(files, temporary, step, now, saved)) {
      note(result.kept, step.temporaries[i - 1]);
      continue;
    }
    if (Status removed = files.remove(temporary); !removed.ok() && !removed.is_missing()) return removed;
  }
  if (step.name.empty()) return Status();
  // The file that was saved is there: it was never replaced, or was put
  // back already (unless the copy had its size and stamp too).
  const bool as_before = step.saved && now.file && now.mark == step.before;
  // What the command wrote has no mark in a journal that stopped before
  // the command's end: any file but the one saved is the command's.
  const bool ours =
      now.file && (step.put == Put::kMark ? now.mark == step.mark : step.put == Put::kCommand && !as_before);
  // A backup is told by its size alone: where the host has no links it is
  // a copy, whose stamp the host may not have kept (DOSBox).
  const bool backup_there = saved.file && saved.mark.size == step.before.size;
  const bool same = now.file && saved.file && now.info.same_file(saved.info);

  enum class Action : uint8_t { kNone, kRemoveFile, kRemoveBackup, kPutBack } action = Action::kNone;
  std::vector<std::string>* list = nullptr;
  if (!step.saved) {
    if (ours) action = Action::kRemoveFile;
    if (!now.missing) list = ours ? &result.removed : &result.kept;
  } else if (as_before && !(ours && backup_there && !same)) {
    // The backup name goes only where it surely names the saved file (a
    // second name of it, or a copy of its size and stamp, or of its size
    // and bytes where the host did not keep the stamp: DOSBox): it may have
    // been another program's, taken just before the installation tried it.
    if (same || (saved.file && (saved.mark == step.before || (saved.mark.size == step.before.size &&
                                                              same_bytes(files, backup, path, step.before.size))))) {
      action = Action::kRemoveBackup;
    }
  } else if (step.put == Put::kNothing && !saved.file) {
    // A step that put nothing at the name and has no backup there left the
    // name as it was: its backup was never made, or was put back by the
    // step after it (where the backup is a copy, with the copy's stamp if
    // the host did not keep the old one: DOSBox).
  } else if (!backup_there || (!now.missing && !ours)) {
    list = &result.kept;
  } else {
    action = Action::kPutBack;
    list = &result.restored;
  }
  switch (action) {
    case Action::kRemoveFile:
      s = files.remove(path);
      break;
    case Action::kRemoveBackup:
      s = files.remove(backup);
      break;
    case Action::kPutBack:
      // Where nothing has the name (a host whose rename removes the old
      // name first may have stopped between the two), the rename replaces
      // nothing, lest it take what another program just put there.
      s = now.missing ? files.rename_new(backup, path) : files.rename(backup, path);
      break;
    case Action::kNone:
      break;
  }
  if (s.ok() && list) note(*list, step.name);
  return s;
}

}  // namespace

UndoResult undo_installation(platform::FileSystem& files, const std::string& directory, char separator,
                             const std::string& journal_path) {
  UndoResult result;
  JournalReading reading = read_journal(files, journal_path);
  result.failure = reading.status;
  result.problem = reading.problem;
  result.problem_line = reading.line;
  if (!reading.ok()) return result;
  // A batch of steps at a time, newest first: one reading of the journal
  // a step would make the undo of a large installation quadratic.
  std::vector<JournalStep> batch;
  for (size_t end = reading.steps; end > 0;) {
    const size_t first = end > kUndoBatch ? end - kUndoBatch : 0;
    batch.assign(end - first, JournalStep{});
    JournalReading again = read_journal(files, journal_path, first, batch.size(), batch.data());
    Status s = again.status;
    if (s.ok() && again.steps != reading.steps) s = Status::failure(platform::Op::kRead, platform::Code::kFailure, journal_path);
    for (size_t i = end; s.ok() && i > first; --i) {
      s = undo_step(files, directory, separator, batch[i - 1 - first], result);
      if (!s.ok()) end = i;
    }
    if (!s.ok()) {
      result.failure = s;
      result.steps_left = end;
      return result;
    }
    end = first;
  }
  result.failure = files.remove(journal_path);
  return result;
}

}  // namespace installer
