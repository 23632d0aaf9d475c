// The journal of one installation on disk: INSTJRNL.000, INSTJRNL.001, ...
// in the game directory, a new number for each installation, one past the
// highest there (the newest journal is the one with the highest number).
// Every record is written and made durable (File::sync) before the step
// that it tells of is done, so that whatever stops the installation, even a
// power cut, the journal holds every change that was made, and an undo
// (journal_undo.h) can take each back.  The format is in journal_format.h.
//
// Names in the records are names of entries in the game directory itself;
// `directory` is the game directory as the calls take it ("" for the
// current one), put before each name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "installer/journal_format.h"
#include "platform/host.h"

namespace installer {

inline constexpr char kJournalBaseName[] = "INSTJRNL";
// NNN of INSTJRNL.NNN.
inline constexpr unsigned kLastJournalNumber = 999;

// "INSTJRNL.004" for 4.
std::string journal_name(unsigned number);
// `name` in `directory` ("" alone), as the copies name their destinations:
// the host's `separator` between them unless `directory` ends in one.
std::string in_directory(const std::string& directory, const std::string& name, char separator);

// What the journal keeps of a file, to tell later whether it is still the
// file that the installation left: its size and stamp.
struct FileMark {
  int64_t size = 0;
  platform::Stamp stamp;
  bool operator==(const FileMark&) const = default;
};
// The size and stamp of the regular file at `path`.
platform::Status read_mark(platform::FileSystem& files, const std::string& path, FileMark& mark);

class JournalWriter {
 public:
  // Makes the next journal of `directory` with create_new, which never
  // replaces an entry (a name that another process takes meanwhile is
  // passed over), and writes its first line.  kExists when the numbers are
  // used up.  When it fails after the journal was made, path() names it,
  // and undo_installation removes it (a journal without steps); before
  // that, path() is empty.
  platform::Status create(platform::Host& host, const std::string& directory);

  // Each writes its record and makes it durable; the step may be done once
  // it returns ok, and must not be done when it fails.  After a failure
  // every record fails: the run is to be rolled back.

  // The file at `name` (`mark` read just before) is about to be given the
  // name `backup`.
  platform::Status backup(const std::string& name, const std::string& backup, const FileMark& mark);
  // A copy of `mark`'s size and stamp (its source's) is about to be put at
  // `name`, after its backup when there was a file there.
  platform::Status copy(const std::string& name, const FileMark& mark);
  // A temporary was made, which a killed run would leave behind.
  platform::Status temporary(const std::string& name);
  // `command`, which writes `name`, is about to start.
  platform::Status run(const std::string& name, const std::string& command);
  platform::Status command_status(int status);
  // `name` is in place, with its own size and stamp (read back: the host
  // may keep a stamp to two seconds only).
  platform::Status written(const std::string& name, const FileMark& mark);
  // The end mark, and the journal closed: the installation is complete.
  platform::Status end();
  // Closes the journal without an end mark (before a rollback reads it).
  platform::Status close();

  // The journal's path, as `directory` and its name give it.
  const std::string& path() const { return path_; }

 private:
  platform::Status put(RecordKind kind);
  platform::Status put_file(RecordKind kind, const std::string& name, const FileMark& mark);

  platform::FilePtr file_;
  std::string path_;
  JournalRecord record_;
  bool failed_ = false;
};

// The newest journal of `directory`: `path` receives it; kNotFound when
// there is none.
platform::Status find_newest_journal(platform::Host& host, const std::string& directory, std::string& path);

// One step of a journal, as its records tell it.
struct JournalStep {
  std::string name;  // empty for a step of temporaries alone
  bool saved = false;
  std::string backup;
  FileMark before;  // of the file that was saved
  // What the installation put at `name`: nothing yet, a file of `mark`, or
  // whatever the command wrote (a run stopped before the command's end
  // knows nothing more of it).
  enum class Put : uint8_t { kNothing, kMark, kCommand } put = Put::kNothing;
  FileMark mark;
  std::vector<std::string> temporaries;
};

// A journal read and checked from start to end: how many steps it has, and
// whether it has its end mark (a journal without one is of an installation
// that stopped before it was complete).  A last line without its line feed
// is one that a stop cut short, whose step therefore never began: it is
// left out.  With `steps`, the records of the `count` steps from step
// `first` on (from 0, oldest first) are gathered there, one JournalStep
// each: an undo reads the journal again for each batch of steps, newest
// first, and so needs room for no more than a batch.
struct JournalReading {
  platform::Status status;  // a failed call: the journal could not be read
  JournalProblem problem = JournalProblem::kNone;
  size_t line = 0;  // of the problem, from 1
  bool finished = false;
  size_t steps = 0;
  bool ok() const { return status.ok() && problem == JournalProblem::kNone; }
};
JournalReading read_journal(platform::FileSystem& files, const std::string& path, size_t first, size_t count,
                            JournalStep* steps);
// The same for one step, `wanted`, gathered into `step` where there is one.
inline JournalReading read_journal(platform::FileSystem& files, const std::string& path, size_t wanted = 0,
                                   JournalStep* step = nullptr) {
  return read_journal(files, path, wanted, step ? 1 : 0, step);
}

}  // namespace installer
