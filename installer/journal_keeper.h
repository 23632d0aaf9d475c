// The record of an installation kept as its journal in the game directory
// (journal.h): each change written and made durable before it is made, the
// installation undone from it when the run ends before its end, and found
// again by the next run when the process was killed.
#pragma once

#include <string>

#include "installer/install_record.h"
#include "installer/journal.h"
#include "installer/journal_undo.h"
#include "platform/host.h"

namespace installer {

// The place that the run-time error report gives when the journal cannot
// be written: the run is then rolled back.
inline constexpr Place kJournalWrite{0x0001, 0x0C12};

class JournalKeeper : public InstallRecord {
 public:
  // `pending_signal`, if given, tells the number of a signal that asks the
  // run to end (0 while none has come): each record then fails, so that the
  // run ends at the next change and is rolled back.  `hold_signals`, if
  // given, is told when such a signal is to be held for the run to see
  // (from begin() to the end or the rollback) instead of ending the
  // process at once.
  // `is_temporary`, if given, tells the host's temporaries by their names:
  // a kill between the making of one and its record leaves it empty and
  // unrecorded, and the undo of that killed run removes it.
  JournalKeeper(platform::Host& host, int (*pending_signal)() = nullptr, void (*hold_signals)(bool) = nullptr,
                bool (*is_temporary)(const std::string& entry) = nullptr)
      : host_(host), pending_signal_(pending_signal), hold_signals_(hold_signals), is_temporary_(is_temporary) {}

  // Makes the record one of an undo (installer --undo): the run then
  // undoes the newest installation of the game directory instead.
  void undo_only() { undo_only_ = true; }
  const char* heading() const override;
  // How the player runs the undo on this host, for the line of an undo
  // that stopped: "installer --undo" unless the host's main says.
  void set_undo_command(const char* command) { undo_command_ = command; }
  const char* undo_command() const { return undo_command_; }

  // The newest journal of `game_directory`, if there is one.
  bool found(const std::string& game_directory);
  // Whether it is of an installation that never came to its end (a killed
  // run); false for one that is refused.
  bool unfinished(const std::string& game_directory);
  // Undoes the installation of the newest journal.
  UndoResult undo(const std::string& game_directory);
  // The name of the journal found, or made by begin.
  std::string name() const;

  Outcome begin(Console& console, const std::string& game_directory) override;
  bool backup(const std::string& destination, const std::string& backup) override;
  bool temporary(const std::string& path) override;
  bool copy(const std::string& source, const std::string& destination) override;
  bool written(const std::string& destination) override;
  bool run(const std::string& name, const std::string& command) override;
  bool command_status(int status) override;
  bool end() override;
  Outcome stopped() override;
  void roll_back(Console& console, const Outcome& why) override;
  // Whether roll_back() ran, and what it did.
  bool rolled_back() const { return rolled_back_; }
  const UndoResult& rollback() const { return rollback_; }

 private:
  // Whether the record may be written: no signal pending, no failure yet.
  bool may_go_on();
  bool done(const platform::Status& status);
  // The name of the entry at `path`, without the directory.
  std::string entry_of(const std::string& path) const;
  void holding(bool on);
  // The empty temporaries of the game directory no older than `since`.
  void remove_unrecorded_temporaries(const platform::Stamp& since);

  platform::Host& host_;
  int (*pending_signal_)();
  void (*hold_signals_)(bool);
  bool (*is_temporary_)(const std::string& entry);
  JournalWriter writer_;
  std::string directory_;
  std::string path_;  // of the journal found or made
  platform::Status failure_;
  int signal_ = 0;
  bool holding_ = false;
  bool rolled_back_ = false;
  bool undo_only_ = false;
  const char* undo_command_ = "installer --undo";
  UndoResult rollback_;
};

}  // namespace installer
