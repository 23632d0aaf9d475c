#include "installer/journal_undo.h"

#include <algorithm>

#include "installer/journal.h"

namespace installer {

namespace {

using platform::Status;

// One step of the journal, as its records tell it.
struct Step {
  std::string name;  // empty for a step of temporaries alone
  bool saved = false;
  std::string backup;
  FileMark before;  // of the file that was saved
  // What the installation put at `name`: nothing yet, a file of this mark,
  // or whatever the command wrote.
  enum class Put : uint8_t { kNothing, kMark, kCommand } put = Put::kNothing;
  FileMark mark;
  std::vector<std::string> temporaries;
};

void take(Step& step, const JournalRecord& record) {
  switch (record.kind) {
    case RecordKind::kBackup:
      step.name = record.name;
      step.saved = true;
      step.backup = record.text;
      step.before = FileMark{record.size, record.stamp};
      break;
    case RecordKind::kCopy:
      step.name = record.name;
      if (step.put != Step::Put::kMark) step.mark = FileMark{record.size, record.stamp};
      step.put = Step::Put::kMark;
      break;
    case RecordKind::kRun:
      step.name = record.name;
      step.put = Step::Put::kCommand;
      break;
    case RecordKind::kWritten:
      step.put = Step::Put::kMark;
      step.mark = FileMark{record.size, record.stamp};
      break;
    case RecordKind::kTemporary:
      step.temporaries.push_back(record.name);
      break;
    case RecordKind::kStatus:
    case RecordKind::kEnd:
      break;
  }
}

// What an entry of the game directory is now.
struct Entry {
  bool missing = true;
  bool file = false;  // a regular file of its own, whose mark is read
  platform::FileInfo info;
  FileMark mark;
};

Status look_at(platform::FileSystem& files, const std::string& path, Entry& entry) {
  entry = Entry();
  Status s = files.stat_entry(path, entry.info);
  if (s.is_missing()) return Status();
  if (!s.ok()) return s;
  entry.missing = false;
  entry.file = entry.info.kind == platform::EntryKind::kFile;
  return entry.file ? read_mark(files, path, entry.mark) : Status();
}

void note(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

class Undo {
 public:
  Undo(platform::FileSystem& files, const std::string& directory, UndoResult& result)
      : files_(files), directory_(directory), result_(result) {}

  Status step(const Step& step) {
    for (size_t i = step.temporaries.size(); i > 0; --i) {
      if (Status s = remove_if_there(step.temporaries[i - 1]); !s.ok()) return s;
    }
    if (step.name.empty()) return Status();
    const std::string path = in_directory(directory_, step.name);
    Entry now;
    if (Status s = look_at(files_, path, now); !s.ok()) return s;
    const bool as_before = now.file && now.mark == step.before;
    bool ours = false;
    if (step.put == Step::Put::kMark) ours = now.file && now.mark == step.mark;
    // What the command wrote has no mark in the journal when the run
    // stopped before its end: any file other than the one saved is the
    // command's.
    if (step.put == Step::Put::kCommand) ours = now.file && !(step.saved && as_before);
    return step.saved ? put_back(step, path, now, ours, as_before) : take_away(step, path, now, ours);
  }

 private:
  // A file that the installation added.
  Status take_away(const Step& step, const std::string& path, const Entry& now, bool ours) {
    if (now.missing) return Status();
    if (!ours) {
      note(result_.kept, step.name);
      return Status();
    }
    if (Status s = files_.remove(path); !s.ok()) return s;
    note(result_.removed, step.name);
    return Status();
  }

  // A file that the installation replaced, saved under `step.backup`.  The
  // backup is told by its size alone: where the host has no links it is a
  // copy, whose stamp the host may not have kept (DOSBox).
  Status put_back(const Step& step, const std::string& path, const Entry& now, bool ours, bool as_before) {
    const std::string backup = in_directory(directory_, step.backup);
    Entry saved;
    if (Status s = look_at(files_, backup, saved); !s.ok()) return s;
    const bool backup_there = saved.file && saved.mark.size == step.before.size;
    const bool same = !now.missing && saved.file && now.info.same_file(saved.info);
    // The file that was saved is there: it was never replaced, or it was
    // put back already (unless the copy had its size and stamp).  Its
    // backup name goes only where it surely names that file (a second name
    // of it, or a copy of its size and stamp): the name may have been
    // another program's, taken just before the installation tried it.
    if (as_before && !(ours && backup_there && !same)) {
      if (saved.file && (same || saved.mark == step.before)) return files_.remove(backup);
      return Status();
    }
    // Else the old file is gone with its backup.
    if (!backup_there) {
      note(result_.kept, step.name);
      return Status();
    }
    if (!now.missing && !ours) {
      note(result_.kept, step.name);
      return Status();
    }
    // Where nothing has the name (a host whose rename removes the old name
    // first may have stopped between the two), the rename must replace
    // nothing, lest it take what another program just put there.
    Status s = now.missing ? files_.rename_new(backup, path) : files_.rename(backup, path);
    if (!s.ok()) return s;
    note(result_.restored, step.name);
    return Status();
  }

  Status remove_if_there(const std::string& name) {
    const std::string path = in_directory(directory_, name);
    platform::FileInfo info;
    Status s = files_.stat_entry(path, info);
    if (s.is_missing()) return Status();
    if (!s.ok()) return s;
    return files_.remove(path);
  }

  platform::FileSystem& files_;
  const std::string& directory_;
  UndoResult& result_;
};

// The records of the step whose lines run from `from` to `to`.
Status read_step(LineReader& lines, int64_t from, int64_t to, Step& step) {
  step = Step();
  if (Status s = lines.seek(from); !s.ok()) return s;
  std::string line;
  while (lines.offset() < to) {
    bool complete = false, more = false, too_long = false;
    if (Status s = lines.next(line, complete, more, too_long); !s.ok()) return s;
    if (!complete || too_long) break;
    JournalRecord record;
    if (decode_record(line, record) == JournalProblem::kNone) take(step, record);
  }
  return Status();
}

}  // namespace

UndoResult undo_installation(platform::FileSystem& files, const std::string& directory,
                             const std::string& journal_path) {
  UndoResult result;
  JournalReading reading = read_journal(files, journal_path);
  if (!reading.ok()) {
    result.failure = reading.status;
    result.problem = reading.problem;
    result.problem_line = reading.line;
    return result;
  }
  platform::FilePtr journal;
  if (result.failure = files.open_read(journal_path, journal); !result.failure.ok()) return result;
  LineReader lines(*journal);
  Undo undo(files, directory, result);
  for (size_t i = reading.steps.size(); i > 0; --i) {
    const int64_t to = i < reading.steps.size() ? reading.steps[i] : reading.end;
    Step step;
    Status s = read_step(lines, reading.steps[i - 1], to, step);
    if (s.ok()) s = undo.step(step);
    if (!s.ok()) {
      result.failure = s;
      result.steps_left = i;
      return result;
    }
  }
  journal->close();
  journal.reset();
  result.failure = files.remove(journal_path);
  return result;
}

}  // namespace installer
