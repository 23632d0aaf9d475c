// INSTUNDO.EXE, the undo of an installation on DOS, for INSTALL.EXE to start
// (dos_journal.h tells its command tails): the journal made, the rollback of
// a run that failed, INSTALL /U's undo, and the undo of a run that never
// ended, on the BIOS screen where INSTALL.EXE left it.
#include <cstdint>
#include <cstring>
#include <string>

#include "dos/far_memory.h"
#include "dos/runtime.h"
#include "installer/bios_console.h"
#include "installer/dos_host.h"
#include "installer/dos_journal.h"
#include "installer/journal_keeper.h"
#include "installer/run_installer.h"
#include "platform/dos_file_system.h"

namespace {

// The status of a tail that is none of INSTALL.EXE's, and of a stop after
// its line.
constexpr int kNotStartedRight = 255;
constexpr int kStopped = 1;

bool is(const char* word, const char* option) {
  return word[0] == option[0] && (word[1] == option[1] || word[1] == option[1] + ('a' - 'A')) && word[2] == '\0';
}

// Whether `entry` is a temporary of the DOS host's ("~KITnnnn.TMP"): one
// that a power cut left empty before its record is removed by the undo.
bool is_dos_temporary(const std::string& entry) {
  static constexpr char kModel[] = "~KIT####.TMP";
  if (entry.size() != sizeof kModel - 1) return false;
  for (size_t i = 0; i < entry.size(); ++i) {
    const char c = static_cast<char>(entry[i] & ~0x20), m = kModel[i];
    if (m == '#' ? entry[i] < '0' || entry[i] > '9' : (m >= 'A' && m <= 'Z' ? c != m : entry[i] != m)) return false;
  }
  return true;
}

// The directory of the journal at `journal`, its separator kept ("D:\GAME\").
std::string directory_of(const std::string& journal) {
  const size_t separator = journal.find_last_of("\\/:");
  return separator == std::string::npos ? std::string() : journal.substr(0, separator + 1);
}

// The decimal number at `digits`, up to the first byte that is no digit
// (`digits` then points there).
uint16_t number_at(const char*& digits) {
  uint16_t value = 0;
  for (; *digits >= '0' && *digits <= '9'; ++digits) value = static_cast<uint16_t>(value * 10 + (*digits - '0'));
  return value;
}

// INSTUNDO /B: the offer, then the next journal, its name written into
// INSTALL.EXE's memory at `where` ("SSSS:OOOO").
int begin_installation(platform::Host& host, installer::JournalKeeper& journal, const char* where,
                       const std::string& directory) {
  installer::BiosConsole console;
  if (installer::offer_to_undo(console, journal, directory).ends_run()) return kStopped;
  installer::JournalWriter writer;
  const platform::Status made = writer.create(host, directory);
  // A journal that the create made, without its whole first line, holds no
  // step: it goes.  (After numbers that ran out, the path names an older
  // journal, which stays.)
  if (!made.ok()) {
    installer::FileMark mark;
    if (made.code() != platform::Code::kExists && installer::read_mark(host.files, writer.path(), mark).ok() &&
        mark.size < static_cast<int64_t>(installer::encode_journal_header().size())) {
      host.files.remove(writer.path());
    }
    return installer::journal_not_written(console, directory).status;
  }
  writer.close();
  const std::string name = platform::canonical_name(writer.path());
  const uint16_t segment = number_at(where);
  if (*where++ != ':') return kNotStartedRight;
  const uint16_t offset = number_at(where);
  if (*where != '\0' || name.size() >= installer::kMadeLimit) return installer::journal_not_written(console, directory).status;
  for (size_t i = 0; i <= name.size(); ++i) dosrt::far_write8(segment, static_cast<uint16_t>(offset + i), name.c_str()[i]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As in INSTALL.EXE: an undo stopped halfway by Ctrl-C would only leave
  // more for the next one to do.
  dosrt::ignore_break();
  installer::DosHost dos_host;
  platform::Host host = dos_host.host();
  installer::JournalKeeper journal(host, nullptr, nullptr, is_dos_temporary);
  journal.set_undo_command("INSTALL /U");
  if (argc == 3 && is(argv[1], "/U")) {
    installer::BiosConsole console;
    return installer::undo_newest(console, journal, argv[2]).status;
  }
  if (argc == 4 && is(argv[1], "/B")) return begin_installation(host, journal, argv[2], argv[3]);
  if (argc != 3) return kNotStartedRight;
  const std::string directory = directory_of(argv[2]);
  const bool after_report = is(argv[1], "/E");
  if (!after_report && !is(argv[1], "/R")) return kNotStartedRight;
  if (!journal.found(directory)) return kNotStartedRight;
  const installer::UndoResult result = journal.undo(directory);
  if (after_report) {
    for (const std::string& line : installer::rollback_lines(result, journal)) dosrt::write_stdout(line + "\r\n");
  } else {
    installer::BiosConsole console;
    installer::write_rollback(console, result, journal);
  }
  return result.complete() ? 0 : 1;
}
