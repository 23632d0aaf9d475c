// INSTALL.EXE's journal: each change of the installation recorded in the
// game directory as on every host (journal.h), made durable with DOS's
// commit before the change is made.  What takes an installation back (the
// rollback of a run that failed, INSTALL /U, and the undo that the next run
// offers after one that never ended) is the undo program of the kit,
// INSTUNDO.EXE, which INSTALL.EXE starts from its own directory: its one
// 64 KiB segment has no room for the undo as well.  The two talk through
// the undo's command tail, its screen lines and its exit status:
//
//   INSTUNDO /U DIRECTORY the newest installation of DIRECTORY undone, once
//                         INSTALL /U has drawn its title bar, heading and
//                         prompt and checked the answer
//   INSTUNDO /B SEGMENT:OFFSET DIRECTORY
//                         the start of an installation into DIRECTORY (as
//                         the player typed it):
//                         the offer to undo its newest journal if that
//                         never ended (Y/N; status 1 when its undo stopped,
//                         after its line), then the next journal made with
//                         its first line, and its name written at
//                         SEGMENT:OFFSET (decimal), ended by a NUL, in
//                         INSTALL.EXE's memory (status 1 after the line
//                         that it cannot be made)
//   INSTUNDO /R JOURNAL   the rollback of JOURNAL, its lines on the screen
//   INSTUNDO /E JOURNAL   the same after a run-time error report, its lines
//                         after the report, on DOS's standard output
//
// JOURNAL is fully qualified, so that it holds whatever directory is
// current by then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "installer/install_record.h"
#include "installer/journal.h"
#include "platform/dos_programs.h"
#include "platform/host.h"

namespace installer {

inline constexpr char kUndoProgram[] = "INSTUNDO.EXE";
// The room for the name that INSTUNDO /B writes.
inline constexpr size_t kMadeLimit = 80;
// The place of the report when the undo program cannot be started.
inline constexpr Place kStartUndo{0x0001, 0x0C24};

// A command tail or a line of the journal, made in place: INSTALL.EXE's
// segment has little room for the strings of encode_record, so a line is
// encoded here, as journal_format.h tells.  DOS's names and stamps are
// short: a line of the run's records never comes near the room.
class Line {
 public:
  void put(char c);
  void put(const char* s);
  // " " and `s`, its bytes below 0x21, 0x7F and "%" as "%XX".
  void field(const char* s);
  // At least `width` digits.
  void digits(uint32_t value, int width = 1);
  bool whole() const { return size_ < sizeof text_; }
  const char* text() const { return text_; }
  size_t size() const { return size_; }

 private:
  char text_[128];
  size_t size_ = 0;
};

// Starts the undo program with `tail`: go_on after status 0, exit with its
// status otherwise, or the run-time error of a start that failed.
// INSTALL.EXE's transient code stays: the run goes on with it.
Outcome start_undo(const Line& tail);

class DosJournal : public InstallRecord {
 public:
  explicit DosJournal(platform::Host& host) : host_(host) {}

  // INSTALL /U: the run draws the undo's heading, and begin() has the undo
  // program undo the newest installation of the game directory.
  void undo_only() { undo_only_ = true; }
  const char* heading() const override;
  Outcome begin(Console& console, const std::string& game_directory) override;
  bool backup(const std::string& destination, const std::string& backup) override;
  bool temporary(const std::string& path) override;
  bool copy(const std::string& source, const std::string& destination) override;
  bool written(const std::string& destination) override;
  bool run(const std::string& name, const std::string& command) override;
  bool command_status(int status) override;
  bool end() override;
  Outcome stopped() override;
  // The rollback of a run-time error waits for its report: after_report().
  void roll_back(Console& console, const Outcome& why) override;
  // After the run's run-time error report: the rollback that waits for it.
  void after_report();

 private:
  // A record of `kind`: its fields (a name, a second text, the size and
  // stamp of the file at `marked`), each given or not, written and
  // committed; false once one has failed.
  // Whether no record has failed, `status` counted.
  bool done(const platform::Status& status);
  bool put(RecordKind kind, const char* name = nullptr, const char* text = nullptr,
           const std::string* marked = nullptr, int status = -1);
  void close();
  // The rollback: the undo program started in `mode` on the journal.
  void undo_now(const char* mode);

  platform::Host& host_;
  platform::FilePtr file_;
  std::string journal_;    // fully qualified
  int error_ = 0;  // the DOS code of the record that failed
  bool report_waits_ = false;
  bool undo_only_ = false;
};

}  // namespace installer
