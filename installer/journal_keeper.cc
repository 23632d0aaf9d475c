#include "installer/journal_keeper.h"

#include "installer/dos_error_code.h"
#include "installer/run_installer.h"
#include "installer/texts.h"
#include <vector>


namespace installer {

bool JournalKeeper::found(const std::string& game_directory) {
  directory_ = game_directory;
  return find_newest_journal(host_, game_directory, path_).ok();
}

bool JournalKeeper::unfinished(const std::string& game_directory) {
  if (!found(game_directory)) return false;
  const JournalReading reading = read_journal(host_.files, path_);
  // A damaged journal is no installation to offer to undo here: --undo
  // says why it is refused.
  return reading.ok() && !reading.finished;
}

UndoResult JournalKeeper::undo(const std::string& game_directory) {
  directory_ = game_directory;
  // The journal's last change is its last record: a temporary made after
  // it, and still empty, is one that a kill left before its record.
  FileMark journal;
  const bool killed = is_temporary_ && read_mark(host_.files, path_, journal).ok() &&
                      !read_journal(host_.files, path_).finished;
  UndoResult result = undo_installation(host_.files, game_directory, host_.rules.directory_separator, path_);
  if (killed && result.complete()) remove_unrecorded_temporaries(journal.stamp);
  return result;
}

void JournalKeeper::remove_unrecorded_temporaries(const platform::Stamp& since) {
  std::vector<std::string> names;
  if (!host_.files.list(directory_, names).ok()) return;
  for (const std::string& entry : names) {
    if (!is_temporary_(entry)) continue;
    const std::string path = in_directory(directory_, entry, host_.rules.directory_separator);
    platform::FileInfo info;
    FileMark mark;
    if (!host_.files.stat_entry(path, info).ok() || info.kind != platform::EntryKind::kFile ||
        !read_mark(host_.files, path, mark).ok() || mark.size != 0 || mark.stamp.seconds < since.seconds ||
        (mark.stamp.seconds == since.seconds && mark.stamp.nanoseconds < since.nanoseconds)) {
      continue;
    }
    host_.files.remove(path);
  }
}

std::string JournalKeeper::name() const { return entry_of(path_); }

const char* JournalKeeper::heading() const { return undo_only_ ? texts::kUndoHeading : nullptr; }

Outcome JournalKeeper::begin(Console& console, const std::string& game_directory) {
  if (undo_only_) return undo_newest(console, *this, game_directory);
  if (Outcome o = offer_to_undo(console, *this, game_directory); o.ends_run()) return o;
  directory_ = game_directory;
  failure_ = writer_.create(host_, game_directory);
  path_ = writer_.path();
  if (failure_.ok()) {
    holding(true);
    return Outcome::go_on();
  }
  // A journal made by a create that then failed holds nothing: it goes.
  if (!path_.empty()) undo_installation(host_.files, directory_, host_.rules.directory_separator, path_);
  return journal_not_written(console, game_directory);
}

void JournalKeeper::holding(bool on) {
  if (holding_ == on) return;
  holding_ = on;
  if (hold_signals_) hold_signals_(on);
}

bool JournalKeeper::may_go_on() {
  if (signal_ == 0 && pending_signal_) signal_ = pending_signal_();
  return signal_ == 0 && failure_.ok();
}

bool JournalKeeper::done(const platform::Status& status) {
  if (failure_.ok()) failure_ = status;
  return may_go_on();
}

std::string JournalKeeper::entry_of(const std::string& path) const {
  const size_t separator = path.rfind(host_.rules.directory_separator);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool JournalKeeper::backup(const std::string& destination, const std::string& backup) {
  if (!may_go_on()) return false;
  FileMark mark;
  platform::Status s = read_mark(host_.files, destination, mark);
  if (s.ok()) s = writer_.backup(entry_of(destination), entry_of(backup), mark);
  return done(s);
}

bool JournalKeeper::temporary(const std::string& path) {
  // A temporary is recorded whatever is pending, so that its removal is
  // recorded before the run stops.
  return done(failure_.ok() ? writer_.temporary(entry_of(path)) : failure_);
}

bool JournalKeeper::copy(const std::string& source, const std::string& destination) {
  if (!may_go_on()) return false;
  // A source that cannot be read is the copy's failure, reported as the
  // copy reports it: the record goes without its mark (the copy's own,
  // WRITTEN, follows if the copy is made after all).
  FileMark mark;
  if (!read_mark(host_.files, source, mark).ok()) mark = FileMark{};
  return done(writer_.copy(entry_of(destination), mark));
}

bool JournalKeeper::written(const std::string& destination) {
  // The copy is made: its record goes in whatever is pending.
  if (!failure_.ok()) return false;
  FileMark mark;
  platform::Status s =
      read_mark(host_.files, in_directory(directory_, entry_of(destination), host_.rules.directory_separator), mark);
  if (s.ok()) s = writer_.written(entry_of(destination), mark);
  return done(s);
}

bool JournalKeeper::run(const std::string& name, const std::string& command) {
  if (!may_go_on()) return false;
  // The run is in the game directory by now: an answer relative to the
  // directory it was given in names another one from here where the host
  // does not resolve names beneath a held directory through it (the DOS
  // rules' model over drives in memory), so the rollback works here.
  directory_.clear();
  path_ = entry_of(path_);
  return done(writer_.run(name, command));
}

bool JournalKeeper::command_status(int status) {
  if (!failure_.ok()) return false;
  return done(writer_.command_status(status));
}

bool JournalKeeper::end() {
  if (!may_go_on()) return false;
  const bool ended = done(writer_.end());
  if (ended) holding(false);
  return ended;
}

Outcome JournalKeeper::stopped() {
  if (!failure_.ok()) return Outcome::runtime_error(dos_error_code(failure_), kJournalWrite);
  return Outcome::exit(128 + signal_);
}

void JournalKeeper::roll_back(Console& console, const Outcome& why) {
  writer_.close();
  rollback_ = undo_installation(host_.files, directory_, host_.rules.directory_separator, path_);
  rolled_back_ = true;
  holding(false);
  if (why.kind != Outcome::Kind::kRuntimeError) write_rollback(console, rollback_, *this);
}

}  // namespace installer
