// The journal of one installation, as text: a first line that names the
// format and its version, then one record a line, each ending in a line
// feed, and an end mark once the installation is complete.  A record is a
// keyword and its fields, one space between them; a name or a command is
// written with every byte below 0x21, 0x7F and "%" as "%" and two
// upper-case hexadecimal digits, so that any name of the host fits in one
// field; a stamp is its seconds, a dot and nine digits of nanoseconds.
//
//   INSTALL-JOURNAL 1
//   BACKUP NAME BACKUP SIZE STAMP   the file at NAME, of that size and stamp, is about to be saved as BACKUP
//   COPY NAME SIZE STAMP            a copy of that size and stamp is about to be put at NAME
//   TEMP NAME                       a temporary was made (removed by an undo)
//   RUN NAME COMMAND                the command, which writes NAME, is about to start
//   STATUS N                        the command ended with exit status N
//   WRITTEN NAME SIZE STAMP         NAME is complete, of that size and stamp
//   END                             the installation is complete
//
// Records come in steps, one step for each file that the installation puts
// in place: a BACKUP (when the file replaces one), then its COPY or RUN,
// its TEMPs and STATUS, and last its WRITTEN.  Decoding looks at one line;
// the checks of the order (JournalCheck) at the lines in turn, holding
// nothing but the open step, so that a journal of any length is read in a
// few bytes of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace installer {

inline constexpr char kJournalSignature[] = "INSTALL-JOURNAL";
inline constexpr int kJournalVersion = 1;
// A line holds at most this many bytes, line feed included: two names of
// the host escaped whole, and the numbers.
inline constexpr size_t kJournalLineLimit = 2048;

enum class RecordKind : uint8_t { kBackup, kCopy, kTemporary, kRun, kStatus, kWritten, kEnd };

struct JournalRecord {
  RecordKind kind = RecordKind::kEnd;
  std::string name;
  std::string text;  // the backup's name (kBackup), the command (kRun)
  int64_t size = 0;     // of kBackup, kCopy, kWritten
  platform::Stamp stamp;
  int status = 0;  // of kStatus
};

// Why a journal is refused.
enum class JournalProblem : uint8_t {
  kNone,
  kNotAJournal,     // the first line is not the signature and a version
  kVersion,         // a version that this program does not read
  kBadRecord,       // a line that is no record: keyword, fields or numbers
  kOutOfOrder,      // a record where the steps leave no room for it
  kAfterEnd,        // a record after the end mark
  kLineTooLong,
};

// A sentence that says why, for the line that tells the player.
const char* journal_problem_text(JournalProblem problem);

// The first line, line feed included.
std::string encode_journal_header();
// `line` is the first line without its line feed.
JournalProblem check_journal_header(std::string_view line);

// The keyword that begins a record of `kind`.
const char* record_keyword(RecordKind kind);

// One line, line feed included.
std::string encode_record(const JournalRecord& record);
// `line` is one line without its line feed.  A name is never empty and has
// no directory in it: an undo works inside the game directory alone.
JournalProblem decode_record(std::string_view line, JournalRecord& record);

// The order of the records, checked one at a time.
class JournalCheck {
 public:
  // Whether `record`, the next one, may come here; and whether it begins a
  // step (`opens`).
  JournalProblem take(const JournalRecord& record, bool& opens);
  bool finished() const { return finished_; }

 private:
  enum class Open : uint8_t { kNone, kBackup, kPutting, kWritten };
  Open open_ = Open::kNone;
  std::string name_;  // of the open step
  bool running_ = false;
  bool finished_ = false;
};

}  // namespace installer
