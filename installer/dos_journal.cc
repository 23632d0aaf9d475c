#include "installer/dos_journal.h"

#include <cstdint>
#include <cstring>

#include "dos/int21.h"
#include "dos/runtime.h"
#include "installer/dos_error_code.h"
#include "installer/journal_keeper.h"
#include "installer/run_installer.h"
#include "installer/texts.h"
#include "installer/transient_code.h"
#include "platform/text.h"

namespace installer {

namespace {

using platform::Code;
using platform::Status;


// The entry of `path`, after its directory.
const char* entry_of(const std::string& path) {
  const size_t separator = path.find_last_of("\\/:");
  return path.c_str() + (separator == std::string::npos ? 0 : separator + 1);
}

// The run-time error of a start that failed, written as the run's own
// report is.
void report_start(const Outcome& outcome) {
  if (outcome.kind == Outcome::Kind::kRuntimeError) dosrt::write_stdout(runtime_error_report(outcome) + "\r\n");
}

}  // namespace

void Line::put(char c) {
  if (size_ < sizeof text_) text_[size_++] = c;
}

void Line::put(const char* s) {
  while (*s) put(*s++);
}

void Line::field(const char* s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  put(' ');
  for (; *s; ++s) {
    const auto c = static_cast<unsigned char>(*s);
    if (c > 0x20 && c != 0x7F && c != '%') {
      put(*s);
      continue;
    }
    put('%');
    put(kHex[c >> 4]);
    put(kHex[c & 0x0F]);
  }
}

void Line::digits(uint32_t value, int width) {
  char reversed[10];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 || n < width);
  while (n > 0) put(reversed[--n]);
}

Outcome start_undo(const Line& tail) {
  platform::DosPrograms programs(true);
  int status = 0;
  const Status s =
      programs.run(programs.program_directory() + kUndoProgram, std::string(tail.text(), tail.size()), status);
  if (!s.ok()) return Outcome::runtime_error(dos_error_code(s), kStartUndo);
  return status == 0 ? Outcome::go_on() : Outcome::exit(status);
}

// The undo program makes the journal, after its offer to undo one that
// never ended, and writes its fully qualified name into `made`: it holds
// once the run is in the game directory, whatever directory the answer was
// relative to.
const char* DosJournal::heading() const { return undo_only_ ? texts::kUndoHeading : nullptr; }

KIT_TRANSIENT
Outcome DosJournal::begin(Console&, const std::string& game_directory) {
  char made[kMadeLimit] = {};
  Line tail;
  if (undo_only_) {
    tail.put("/U ");
    tail.put(game_directory.c_str());
    return start_undo(tail);
  }
  tail.put("/B ");
  tail.digits(dosrt::program_segment());
  tail.put(':');
  tail.digits(dosrt::near_offset(made));
  tail.put(' ');
  tail.put(game_directory.c_str());
  if (Outcome o = start_undo(tail); o.ends_run()) return o;
  journal_ = made;
  // A journal made but not opened here is one of no steps, which the next
  // run offers to undo.
  int64_t size = 0;
  if (!done(host_.files.open_update(journal_, file_)) || !done(file_->size(size)) || !done(file_->seek(size))) {
    return stopped();
  }
  return Outcome::go_on();
}

bool DosJournal::done(const Status& status) {
  if (error_ == 0 && !status.ok()) error_ = dos_error_code(status);
  return error_ == 0;
}

// (begin and the records of the copies and backups run only before the
// command, as transient code; the rest runs after it too.)
bool DosJournal::put(RecordKind kind, const char* name, const char* text, const std::string* marked, int status) {
  if (error_ != 0) return false;
  Line line;
  line.put(record_keyword(kind));
  if (name) line.field(name);
  if (text) line.field(text);
  if (marked) {
    FileMark mark;
    // A copy's source that cannot be read is the copy's own failure: its
    // record goes without the mark.
    if (Status s = read_mark(host_.files, *marked, mark); kind != RecordKind::kCopy) done(s);
    line.put(' ');
    line.digits(static_cast<uint32_t>(mark.size));
    line.put(' ');
    line.digits(static_cast<uint32_t>(mark.stamp.seconds));
    line.put('.');
    line.digits(static_cast<uint32_t>(mark.stamp.nanoseconds), 9);
  }
  if (status >= 0) {
    line.put(' ');
    line.digits(static_cast<uint32_t>(status));
  }
  line.put('\n');
  if (!line.whole() && error_ == 0) error_ = dos_error_code(Code::kFailure);
  return done(file_->write(line.text(), line.size())) && done(file_->sync());
}

KIT_TRANSIENT
bool DosJournal::backup(const std::string& destination, const std::string& backup) {
  return put(RecordKind::kBackup, entry_of(destination), entry_of(backup), &destination);
}

KIT_TRANSIENT
bool DosJournal::temporary(const std::string& path) { return put(RecordKind::kTemporary, entry_of(path)); }

KIT_TRANSIENT
bool DosJournal::copy(const std::string& source, const std::string& destination) {
  return put(RecordKind::kCopy, entry_of(destination), nullptr, &source);
}

// The copies name their destinations in the game directory as the answer
// spelled it, before the run enters it; TILES012.ART comes after, by its
// name alone.
bool DosJournal::written(const std::string& destination) {
  return put(RecordKind::kWritten, entry_of(destination), nullptr, &destination);
}

bool DosJournal::run(const std::string& name, const std::string& command) {
  return put(RecordKind::kRun, name.c_str(), command.c_str());
}

bool DosJournal::command_status(int status) { return put(RecordKind::kStatus, nullptr, nullptr, nullptr, status); }

bool DosJournal::end() {
  const bool ended = put(RecordKind::kEnd);
  close();
  return ended;
}

// DOS's Ctrl-C is ignored for the whole run: only a journal that cannot be
// written stops it.
Outcome DosJournal::stopped() { return Outcome::runtime_error(error_, kJournalWrite); }

void DosJournal::close() {
  if (file_) file_->close();
  file_.reset();
}

void DosJournal::roll_back(Console&, const Outcome& why) {
  close();
  if (why.kind == Outcome::Kind::kRuntimeError) {
    report_waits_ = true;
    return;
  }
  undo_now("/R ");
}

void DosJournal::after_report() {
  if (report_waits_) undo_now("/E ");
}

void DosJournal::undo_now(const char* mode) {
  Line tail;
  tail.put(mode);
  tail.put(journal_.c_str());
  report_start(start_undo(tail));
}

}  // namespace installer
