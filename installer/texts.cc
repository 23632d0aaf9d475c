/*
 * Builds the installer's messages that contain a name, a number or a shared ending, each returned
 * as a new string. Nothing here writes to the screen, keeps state or depends on an earlier call.
 * The leading spaces are part of each text, but no text has a line end, so the caller adds it.
 * Functions marked KIT_TRANSIENT may be called only before the command starts; the unmarked ones
 * can also be called later.
 */
#include "installer/texts.h"

#include "installer/transient_code.h"
#include "platform/text.h"

namespace installer::texts {

namespace {

// Begins with two spaces because it is appended straight after a message's full stop.
constexpr char kNotComplete[] = "  The add-on is not complete.";

// Stays unmarked because transient and ordinary functions both call it. The name goes between the
// quotes unchanged, with nothing escaped.
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

KIT_TRANSIENT
std::string copying(const std::string& game_directory) {
  return "   Copying files to " + quoted(game_directory) + "...";
}

KIT_TRANSIENT
std::string not_found(const std::string& game_directory) {
  return "   The game directory " + quoted(game_directory) + " was not found.";
}

// The Win32 journal test compares this text letter for letter, so a new wording must be changed
// there too.
KIT_TRANSIENT
std::string no_group_file(const std::string& game_directory) {
  return "   The game directory " + quoted(game_directory) + " holds no DUKE3D.GRP.";
}

KIT_TRANSIENT
std::string another_installation(const std::string& game_directory) {
  return "   Another installation is running in " + quoted(game_directory) + ".";
}

KIT_TRANSIENT
std::string not_a_kit_file(const std::string& name) {
  return "   The kit's " + quoted(name) + " is a link or a special file, not a file to copy.";
}

KIT_TRANSIENT
std::string cannot_enter(const std::string& game_directory) {
  return "   Cannot enter the game directory " + quoted(game_directory) + ".";
}

// The first literal is made a std::string because two character arrays cannot be joined with +.
std::string no_interpreter() { return std::string("   No command.com was found to run TILEFIX.") + kNotComplete; }

// Status 3 gives "TILEFIX failed with status 3.  The add-on is not complete."
std::string tool_failed(int exit_status) {
  return "   TILEFIX failed with status " + platform::decimal(exit_status) + "." + kNotComplete;
}

std::string not_rebuilt(const std::string& art) { return "   TILEFIX did not write " + art + "." + kNotComplete; }

std::string not_the_game_art(const std::string& art) {
  return "   " + art + " does not fit DUKE3D.GRP." + kNotComplete;
}

KIT_TRANSIENT
std::string backed_up(const std::string& destination, const std::string& backup) {
  return "  " + quoted(destination) + " already exists.  Backed up to " + quoted(backup) + ".";
}

KIT_TRANSIENT
std::string no_backup_left(const std::string& destination) {
  return "  " + quoted(destination) + " already exists.  No backup number is left, so it was not replaced.";
}

KIT_TRANSIENT
std::string in_place(const std::string& destination) { return "  " + quoted(destination) + " is already in place."; }

std::string unfinished(const std::string& journal) {
  return "   An installation here did not finish (its journal is " + quoted(journal) + ").";
}

std::string no_journal_written(const std::string& game_directory) {
  return "   Cannot write the installation's journal in " + quoted(game_directory) + ".";
}

std::string put_back() { return "   The game directory was put back as it was."; }

std::string undo_stopped(const std::string& journal, size_t steps_left, const char* undo_command) {
  return "   The undo stopped with " + platform::decimal(static_cast<int>(steps_left)) + " step(s) of " +
         quoted(journal) + " left: " + quoted(undo_command) + " finishes it.";
}

std::string kept(const std::string& name) {
  return "  " + quoted(name) + " was changed since the installation: it is kept as it is.";
}

std::string no_journal(const std::string& game_directory) {
  return "   The game directory " + quoted(game_directory) + " holds no installation to undo.";
}

std::string journal_refused(const std::string& journal, const char* reason, size_t line) {
  std::string text = "   The journal " + quoted(journal) + " is refused: " + reason;
  if (line > 0) text += " (line " + platform::decimal(static_cast<int>(line)) + ")";
  return text + ".";
}

// The "(s)" lets one wording serve any count, as in "2 file(s) restored, 2 removed."
std::string undone(size_t restored, size_t removed) {
  return "   The add-on was removed: " + platform::decimal(static_cast<int>(restored)) + " file(s) restored, " +
         platform::decimal(static_cast<int>(removed)) + " removed.";
}

}  // namespace installer::texts
