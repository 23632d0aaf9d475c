/*
 * Turns journal records into lines of text and back, and checks that they come in an order an
 * installation can leave. Encoding puts each field behind one space; decoding takes the fields off
 * the front in the same sequence and refuses a line with one missing, malformed or left over. The
 * two switches over the record kind must therefore change together, along with kKeywords.
 * JournalCheck keeps state between records, so each journal needs a fresh one, fed in file order.
 */
#include "installer/journal_format.h"

#include "platform/text.h"

namespace installer {

namespace {

using platform::decimal;

constexpr char kHexDigits[] = "0123456789ABCDEF";

struct Keyword {
  RecordKind kind;
  const char* text;
};
constexpr Keyword kKeywords[] = {
    {RecordKind::kBackup, "BACKUP"}, {RecordKind::kCopy, "COPY"},     {RecordKind::kTemporary, "TEMP"},
    {RecordKind::kRun, "RUN"},       {RecordKind::kStatus, "STATUS"}, {RecordKind::kWritten, "WRITTEN"},
    {RecordKind::kEnd, "END"},
};

// Shared by put_text() and Fields::text(), so a byte that is escaped on writing is refused when it
// stands bare on reading. Bytes from 0x80 up pass unchanged.
bool needs_escape(unsigned char c) { return c <= 0x20 || c == 0x7F || c == '%'; }

void put_text(std::string& line, std::string_view text) {
  line.push_back(' ');
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!needs_escape(byte)) {
      line.push_back(c);
      continue;
    }
    line.push_back('%');
    line.push_back(kHexDigits[byte >> 4]);
    line.push_back(kHexDigits[byte & 0x0F]);
  }
}

void put_number(std::string& line, int64_t value) {
  line.push_back(' ');
  line += decimal(value);
}

void put_stamp(std::string& line, const platform::Stamp& stamp) {
  put_number(line, stamp.seconds);
  line.push_back('.');
  // Padded to nine digits, as Fields::stamp() demands: 5 becomes 000000005.
  line += decimal(stamp.nanoseconds, 9);
}

// The fields of a line, taken from the front one at a time; false for a
// field that is missing or empty (two spaces in a row, or one at the end).
class Fields {
 public:
  // Taking the last field also takes a space behind it, so a trailing space is noted here, while
  // the line is whole, for at_end() to refuse.
  explicit Fields(std::string_view line) : rest_(line), trailing_space_(!line.empty() && line.back() == ' ') {}

  bool next(std::string_view& field) {
    size_t space = rest_.find(' ');
    field = rest_.substr(0, space);
    // The last field has no space after it: size() - 1 makes the removal below take exactly what
    // is left. On an empty rest the unsigned value wraps and the + 1 brings it back to 0, so
    // nothing is removed.
    if (space == std::string_view::npos) space = rest_.size() - 1;
    rest_.remove_prefix(space + 1);
    return !field.empty();
  }
  bool at_end() const { return rest_.empty() && !trailing_space_; }

  // A number of up to `digits` decimal digits, which no int64_t overflows.
  bool number(int64_t& value, size_t digits = 18) {
    std::string_view field;
    return next(field) && take_digits(field, digits, value);
  }

  // Seconds before 1970 are negative where a host has them.
  bool stamp(platform::Stamp& stamp) {
    std::string_view field;
    if (!next(field)) return false;
    const bool negative = field[0] == '-';
    if (negative) field.remove_prefix(1);
    const size_t dot = field.find('.');
    // The dot and nine digits make 10 characters: 5.000000005 has size 11 and its dot at 1.
    if (dot == std::string_view::npos || field.size() - dot != 10 ||
        !take_digits(field.substr(0, dot), 18, stamp.seconds) ||
        !take_digits(field.substr(dot + 1), 9, stamp.nanoseconds)) {
      return false;
    }
    if (negative) stamp.seconds = -stamp.seconds;
    return true;
  }

  // A command, or with `name` a name in the game directory itself:
  // unescaped, never empty.
  bool text(std::string& text, bool name) {
    std::string_view field;
    if (!next(field)) return false;
    text.clear();
    for (size_t i = 0; i < field.size(); ++i) {
      char c = field[i];
      // Both digits must lie inside the field: in A%2 the sum is 3, not below the size 3, so the
      // bare % falls to the next branch and is refused.
      if (c == '%' && i + 2 < field.size()) {
        const int high = hex_value(field[i + 1]), low = hex_value(field[i + 2]);
        if (high < 0 || low < 0) return false;
        c = static_cast<char>(high * 16 + low);
        i += 2;
      } else if (needs_escape(static_cast<unsigned char>(c))) {
        return false;
      }
      // Tested after unescaping, so that %2F is caught like a plain slash.
      if (name && (c == '/' || c == '\\' || c == ':' || c == '\0')) return false;
      text.push_back(c);
    }
    return !name || (text != "." && text != "..");
  }

 private:
  static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  static bool take_digits(std::string_view text, size_t digits, int64_t& value) {
    if (text.empty() || text.size() > digits) return false;
    value = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    return true;
  }

  std::string_view rest_;
  bool trailing_space_;
};

}  // namespace

const char* journal_problem_text(JournalProblem problem) {
  switch (problem) {
    case JournalProblem::kNone:
      return "";
    case JournalProblem::kNotAJournal:
      return "it is not an installation journal";
    case JournalProblem::kVersion:
      return "it is a journal of another version of the installer";
    case JournalProblem::kBadRecord:
      return "a line of it is damaged";
    case JournalProblem::kOutOfOrder:
      return "its steps are out of order";
    case JournalProblem::kAfterEnd:
      return "it goes on after its end mark";
    case JournalProblem::kLineTooLong:
      return "a line of it is too long";
  }
  return "";
}

std::string encode_journal_header() {
  std::string line = kJournalSignature;
  put_number(line, kJournalVersion);
  line.push_back('\n');
  return line;
}

JournalProblem check_journal_header(std::string_view line) {
  Fields fields(line);
  std::string_view signature;
  int64_t version = 0;
  // Up to four digits are read as a version, and one that differs gives kVersion; a fifth digit
  // makes the line no journal at all.
  if (!fields.next(signature) || signature != kJournalSignature || !fields.number(version, 4) || !fields.at_end()) {
    return JournalProblem::kNotAJournal;
  }
  return version == kJournalVersion ? JournalProblem::kNone : JournalProblem::kVersion;
}

const char* record_keyword(RecordKind kind) {
  for (const Keyword& k : kKeywords) {
    if (k.kind == kind) return k.text;
  }
  return "";
}

// Nothing is checked here: an empty name or a negative size is written as given, and
// decode_record() then refuses the line.
std::string encode_record(const JournalRecord& record) {
  std::string line = record_keyword(record.kind);
  switch (record.kind) {
    case RecordKind::kBackup:
      put_text(line, record.name);
      put_text(line, record.text);
      put_number(line, record.size);
      put_stamp(line, record.stamp);
      break;
    case RecordKind::kCopy:
    case RecordKind::kWritten:
      put_text(line, record.name);
      put_number(line, record.size);
      put_stamp(line, record.stamp);
      break;
    case RecordKind::kTemporary:
      put_text(line, record.name);
      break;
    case RecordKind::kRun:
      put_text(line, record.name);
      put_text(line, record.text);
      break;
    case RecordKind::kStatus:
      put_number(line, record.status);
      break;
    case RecordKind::kEnd:
      break;
  }
  line.push_back('\n');
  return line;
}

JournalProblem decode_record(std::string_view line, JournalRecord& record) {
  // Clears what an earlier record left, since a kind fills only its own fields. After a refusal
  // the record may be partly filled.
  record = JournalRecord();
  Fields fields(line);
  std::string_view keyword;
  if (!fields.next(keyword)) return JournalProblem::kBadRecord;
  const Keyword* found = nullptr;
  for (const Keyword& k : kKeywords) {
    if (keyword == k.text) found = &k;
  }
  if (!found) return JournalProblem::kBadRecord;
  record.kind = found->kind;
  bool ok = true;
  switch (record.kind) {
    case RecordKind::kBackup:
      ok = fields.text(record.name, true) && fields.text(record.text, true) && fields.number(record.size) &&
           fields.stamp(record.stamp);
      break;
    case RecordKind::kCopy:
    case RecordKind::kWritten:
      ok = fields.text(record.name, true) && fields.number(record.size) && fields.stamp(record.stamp);
      break;
    case RecordKind::kTemporary:
      ok = fields.text(record.name, true);
      break;
    case RecordKind::kRun:
      ok = fields.text(record.name, true) && fields.text(record.text, false);
      break;
    case RecordKind::kStatus: {
      int64_t status = 0;
      // Five digits reach 99999, so the bound is needed too: 32767 passes and 32768 does not.
      ok = fields.number(status, 5) && status <= 0x7FFF;
      record.status = static_cast<int>(status);
      break;
    }
    case RecordKind::kEnd:
      break;
  }
  return ok && fields.at_end() ? JournalProblem::kNone : JournalProblem::kBadRecord;
}

// A small state machine: open_ is how far the step has come, and running_ is set between a RUN and
// its STATUS, when only a TEMP or the STATUS may follow. A refused record changes no state and
// leaves `opens` false.
JournalProblem JournalCheck::take(const JournalRecord& record, bool& opens) {
  opens = false;
  if (finished_) return JournalProblem::kAfterEnd;
  const bool putting_here = open_ == Open::kPutting && record.name == name_;
  switch (record.kind) {
    case RecordKind::kBackup:
      // A step still without its WRITTEN is no obstacle: a second BACKUP of the same file, under
      // another name, opens another step.
      if (running_) return JournalProblem::kOutOfOrder;
      opens = true;
      open_ = Open::kBackup;
      name_ = record.name;
      return JournalProblem::kNone;
    case RecordKind::kCopy:
    case RecordKind::kRun:
      if (running_) return JournalProblem::kOutOfOrder;
      // After the backup of the same file, the copy that replaces it.
      opens = !(open_ == Open::kBackup && record.name == name_);
      open_ = Open::kPutting;
      name_ = record.name;
      running_ = record.kind == RecordKind::kRun;
      return JournalProblem::kNone;
    case RecordKind::kTemporary:
      // A temporary of the step at work, or one on its own.
      if (open_ == Open::kBackup || open_ == Open::kPutting) return JournalProblem::kNone;
      opens = true;
      // Nothing of this step is left to complete, so an END or a new step may follow, and a
      // further TEMP opens a step of its own.
      open_ = Open::kWritten;
      return JournalProblem::kNone;
    case RecordKind::kStatus:
      if (!running_) return JournalProblem::kOutOfOrder;
      running_ = false;
      return JournalProblem::kNone;
    case RecordKind::kWritten:
      // putting_here ties the record to the file of the open step, and leaving kPutting below puts
      // a second WRITTEN out of order.
      if (!putting_here || running_) return JournalProblem::kOutOfOrder;
      open_ = Open::kWritten;
      return JournalProblem::kNone;
    case RecordKind::kEnd:
      // An END straight after the header passes, since open_ is still kNone.
      if (running_ || open_ == Open::kBackup || open_ == Open::kPutting) return JournalProblem::kOutOfOrder;
      finished_ = true;
      return JournalProblem::kNone;
  }
  return JournalProblem::kBadRecord;
}

}  // namespace installer
