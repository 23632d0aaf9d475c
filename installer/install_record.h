// What the run tells of each change it makes to the game directory, so that
// an installation is one unit: the run ends complete, or it is undone.  The
// copies and the run call these before and after each change; a host whose
// installer keeps a journal (journal_keeper.h) makes each record durable
// there, and a host without one passes none (the calls are then left out),
// so that the copies and the run cost it nothing more.
#pragma once

#include <string>

#include "installer/console.h"
#include "installer/outcome.h"

namespace installer {

class InstallRecord {
 public:
  virtual ~InstallRecord() = default;

  // The heading above the prompt for the game directory: none for an
  // installation.  A record with one is an undo's: begin() then does all
  // that the run does once the directory is checked and held.
  virtual const char* heading() const = 0;

  // Before the first change of an installation into `game_directory`: the
  // record started (after whatever an earlier, unfinished installation
  // there asks of the player).  An outcome that ends the run has its line
  // written.
  virtual Outcome begin(Console& console, const std::string& game_directory) = 0;

  // Paths as the copies spell them, in the game directory.  Each returns
  // false when the change must not be made (the record could not be made
  // durable, or the run is asked to end): stopped() then says how the run
  // ends, and it is to be rolled back.
  // The file at `destination` is about to be given the name `backup`.
  virtual bool backup(const std::string& destination, const std::string& backup) = 0;
  // A temporary was made, before anything is written to it.
  virtual bool temporary(const std::string& path) = 0;
  // `source` is about to be copied to `destination`.
  virtual bool copy(const std::string& source, const std::string& destination) = 0;
  // `destination` is complete.
  virtual bool written(const std::string& destination) = 0;
  // `command`, which writes `name`, is about to run; it ended with `status`.
  virtual bool run(const std::string& name, const std::string& command) = 0;
  virtual bool command_status(int status) = 0;
  // The installation is complete.
  virtual bool end() = 0;
  virtual Outcome stopped() = 0;

  // After a run that `why` ended before end(): every change taken back, and
  // said so on the console, but after a run-time error, whose report the
  // caller writes first and then the lines of rollback_lines().
  virtual void roll_back(Console& console, const Outcome& why) = 0;
};

}  // namespace installer
