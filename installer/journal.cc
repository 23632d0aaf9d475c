#include "installer/journal.h"

#include <cstring>

#include "platform/text.h"

namespace installer {

namespace {

using platform::Code;
using platform::Op;
using platform::Status;

// Journals are plain files that anybody may read; the player may remove one.
constexpr unsigned kJournalMode = 0644;

// The number of an INSTJRNL.NNN name in any letter case; -1 for any other.
int journal_number(const std::string& name) {
  const std::string model = journal_name(0);
  if (name.size() != model.size()) return -1;
  int number = 0;
  for (size_t i = 0; i < model.size(); ++i) {
    const char c = name[i];
    if (model[i] != '0') {
      if (platform::ascii_upper(c) != model[i]) return -1;
    } else if (c < '0' || c > '9') {
      return -1;
    } else {
      number = number * 10 + (c - '0');
    }
  }
  return number;
}

// The highest journal number in `directory`, -1 when there is none; `path`
// receives that journal's path, its name as the directory spells it.
Status highest_journal(platform::Host& host, const std::string& directory, int& highest, std::string& path) {
  highest = -1;
  platform::FindData found;
  const char separator = host.rules.directory_separator;
  Status s = host.search.find_first(in_directory(directory, std::string(kJournalBaseName) + ".???", separator),
                                    platform::kReadOnly | platform::kHidden | platform::kArchive, found);
  for (; s.ok(); s = host.search.find_next(found)) {
    const int number = journal_number(found.name);
    if (number <= highest) continue;
    highest = number;
    path = in_directory(directory, found.name, separator);
  }
  if (s.code() == Code::kNoMoreFiles || s.is_missing()) return Status();
  return s;
}

// The lines of an open file, one at a time, through a small buffer.
class LineReader {
 public:
  explicit LineReader(platform::File& file) : file_(file) {}
  // The next line without its line feed; `complete` false for a last line
  // that has none, or none at all at the end of the file (`line` then
  // holds what there is).  A line longer than kJournalLineLimit stops the
  // reading with `too_long`.
  Status next(std::string& line, bool& complete, bool& too_long) {
    line.clear();
    complete = too_long = false;
    for (;;) {
      if (start_ == length_) {
        start_ = length_ = 0;
        if (Status s = file_.read(buffer_, sizeof buffer_, length_); !s.ok() || length_ == 0) return s;
      }
      const char* begin = buffer_ + start_;
      const void* feed = std::memchr(begin, '\n', length_ - start_);
      const size_t taken = feed ? static_cast<size_t>(static_cast<const char*>(feed) - begin) : length_ - start_;
      too_long = line.size() + taken >= kJournalLineLimit;
      if (too_long) return Status();
      line.append(begin, taken);
      start_ += taken;
      if (feed) {
        ++start_;
        complete = true;
        return Status();
      }
    }
  }

 private:
  platform::File& file_;
  char buffer_[128];
  size_t start_ = 0, length_ = 0;
};

void gather(JournalStep& step, const JournalRecord& record) {
  switch (record.kind) {
    case RecordKind::kBackup:
      step.name = record.name;
      step.saved = true;
      step.backup = record.text;
      step.before = FileMark{record.size, record.stamp};
      break;
    case RecordKind::kCopy:
    case RecordKind::kWritten:
      step.name = record.name;
      step.put = JournalStep::Put::kMark;
      step.mark = FileMark{record.size, record.stamp};
      break;
    case RecordKind::kRun:
      step.name = record.name;
      step.put = JournalStep::Put::kCommand;
      break;
    case RecordKind::kTemporary:
      step.temporaries.push_back(record.name);
      break;
    case RecordKind::kStatus:
    case RecordKind::kEnd:
      break;
  }
}

}  // namespace

std::string journal_name(unsigned number) {
  std::string name = std::string(kJournalBaseName) + ".000";
  for (size_t i = name.size(); i-- > name.size() - 3; number /= 10) name[i] = static_cast<char>('0' + number % 10);
  return name;
}

// As the copies name their destinations (copy_with_backups), so that the
// journal is where they are and names what they made.
std::string in_directory(const std::string& directory, const std::string& name, char separator) {
  if (directory.empty()) return name;
  std::string path = directory;
  if (path.back() != separator) path.push_back(separator);
  return path + name;
}

Status read_mark(platform::FileSystem& files, const std::string& path, FileMark& mark) {
  platform::FilePtr file;
  Status s = files.open_read(path, file);
  if (s.ok()) s = file->size(mark.size);
  if (s.ok()) s = file->get_stamp(mark.stamp);
  if (Status closed = file ? file->close() : Status(); s.ok()) s = closed;
  return s;
}

Status JournalWriter::create(platform::Host& host, const std::string& directory) {
  int highest = -1;
  std::string newest;
  if (Status s = highest_journal(host, directory, highest, newest); !s.ok()) return s;
  for (unsigned number = static_cast<unsigned>(highest + 1); number <= kLastJournalNumber; ++number) {
    const std::string path = in_directory(directory, journal_name(number), host.rules.directory_separator);
    Status s = host.files.create_new(path, kJournalMode, file_);
    if (s.code() == Code::kExists) continue;
    if (!s.ok()) return s;
    // Only a journal this writer made is named: a failure before that must
    // never lead the caller to an older installation's.
    path_ = path;
    const std::string header = encode_journal_header();
    if (s = file_->write(header.data(), header.size()); s.ok()) s = file_->sync();
    // A journal without its first line is an empty one, which an undo
    // removes; it holds no step that was done.
    failed_ = !s.ok();
    return s;
  }
  return Status::failure(Op::kCreateNew, Code::kExists,
                         in_directory(directory, journal_name(kLastJournalNumber), host.rules.directory_separator));
}

// Each record is made in the one that the writer keeps, field by field:
// only the fields of its kind are written.
// A record that failed may have left part of its line: nothing more is
// written after it, so that the part stays the last line, which a reading
// leaves out, and never becomes a damaged line in the middle.
Status JournalWriter::put(RecordKind kind) {
  record_.kind = kind;
  if (!file_ || failed_) return Status::failure(Op::kWrite, Code::kFailure, path_);
  const std::string line = encode_record(record_);
  Status s = file_->write(line.data(), line.size());
  if (s.ok()) s = file_->sync();
  failed_ = !s.ok();
  return s;
}

Status JournalWriter::put_file(RecordKind kind, const std::string& name, const FileMark& mark) {
  record_.name = name;
  record_.size = mark.size;
  record_.stamp = mark.stamp;
  return put(kind);
}

Status JournalWriter::backup(const std::string& name, const std::string& backup, const FileMark& mark) {
  record_.text = backup;
  return put_file(RecordKind::kBackup, name, mark);
}

Status JournalWriter::copy(const std::string& name, const FileMark& mark) {
  return put_file(RecordKind::kCopy, name, mark);
}

Status JournalWriter::temporary(const std::string& name) {
  record_.name = name;
  return put(RecordKind::kTemporary);
}

Status JournalWriter::run(const std::string& name, const std::string& command) {
  record_.name = name;
  record_.text = command;
  return put(RecordKind::kRun);
}

Status JournalWriter::command_status(int status) {
  record_.status = status;
  return put(RecordKind::kStatus);
}

Status JournalWriter::written(const std::string& name, const FileMark& mark) {
  return put_file(RecordKind::kWritten, name, mark);
}

Status JournalWriter::end() {
  if (Status s = put(RecordKind::kEnd); !s.ok()) return s;
  return close();
}

Status JournalWriter::close() {
  if (!file_) return Status();
  Status s = file_->close();
  file_.reset();
  return s;
}

Status find_newest_journal(platform::Host& host, const std::string& directory, std::string& path) {
  int highest = -1;
  if (Status s = highest_journal(host, directory, highest, path); !s.ok()) return s;
  if (highest < 0) {
    return Status::failure(Op::kFindFirst, Code::kNotFound,
                           in_directory(directory, kJournalBaseName, host.rules.directory_separator));
  }
  return Status();
}

JournalReading read_journal(platform::FileSystem& files, const std::string& path, size_t first, size_t count,
                            JournalStep* steps) {
  JournalReading reading;
  platform::FilePtr file;
  if (reading.status = files.open_read(path, file); !reading.status.ok()) return reading;
  LineReader lines(*file);
  JournalCheck check;
  std::string line;
  for (;;) {
    bool complete = false, too_long = false;
    if (reading.status = lines.next(line, complete, too_long); !reading.status.ok()) return reading;
    reading.line += 1;
    if (too_long) {
      reading.problem = JournalProblem::kLineTooLong;
      return reading;
    }
    // A line cut short by a stop: its record was never whole, so its step
    // never began.  A first line cut short is a journal of nothing, if what
    // there is of it is the start of a first line.
    if (!complete) {
      if (reading.line == 1 && encode_journal_header().compare(0, line.size(), line) != 0) {
        reading.problem = JournalProblem::kNotAJournal;
        return reading;
      }
      break;
    }
    if (reading.line == 1) {
      if ((reading.problem = check_journal_header(line)) != JournalProblem::kNone) return reading;
      continue;
    }
    JournalRecord record;
    bool opens = false;
    if ((reading.problem = decode_record(line, record)) != JournalProblem::kNone ||
        (reading.problem = check.take(record, opens)) != JournalProblem::kNone) {
      return reading;
    }
    reading.steps += opens ? 1 : 0;
    if (steps && reading.steps > first && reading.steps <= first + count) gather(steps[reading.steps - 1 - first], record);
  }
  reading.line = 0;
  reading.finished = check.finished();
  reading.status = file->close();
  return reading;
}

}  // namespace installer
