#include "installer/copy_with_backups.h"

#include "installer/backup_name.h"
#include "installer/copy_file.h"
#include "installer/dos_error_code.h"
#include "platform/host_conventions.h"

namespace installer {

namespace {

using platform::FileSystem;

// NAME.000 to NAME.999: the three-digit extensions.
constexpr unsigned kLastBackupNumber = 999;
constexpr int kBackupsUsedUpStatus = 1;

// The place that the run-time error report gives when two names cannot be
// told apart from one file; copy_file's places are beside its checks.
constexpr Place kCompare{0x0001, 0x0BD4};

void write_line(TextOutput& out, const std::string& line) {
  out.write_text(line);
  out.write_line_end();
}

bool is_directory(FileSystem& files, const std::string& name) {
  platform::FileInfo info;
  return files.stat(name, info).ok() && (info.attributes & platform::kDirectory) != 0;
}

// Unknown is no answer: copying a file onto itself would empty it, so a
// failed query ends the run like a failed call of the copy.
Outcome compare(FileSystem& files, const std::string& a, const std::string& b, bool& same) {
  platform::FileInfo ia, ib;
  if (platform::Status s = files.stat(a, ia); !s.ok()) return Outcome::runtime_error(dos_error_code(s), kCompare);
  if (platform::Status s = files.stat(b, ib); !s.ok()) return Outcome::runtime_error(dos_error_code(s), kCompare);
  same = ia.same_file(ib);
  return Outcome::go_on();
}

// The first backup name of `destination` that no readable file holds, or
// empty when all of them are taken.
std::string free_backup_name(FileSystem& files, const std::string& destination) {
  for (unsigned number = 0; number <= kLastBackupNumber; ++number) {
    std::string candidate = backup_name(destination, number);
    if (!file_exists(files, candidate)) return candidate;
  }
  return "";
}

// Saves the file at `destination` under a free backup name and says so;
// stops the run, after saying so, when no name is left.
Outcome back_up(FileSystem& files, TextOutput& out, const std::string& destination) {
  std::string backup = free_backup_name(files, destination);
  if (backup.empty()) {
    write_line(out, "  \"" + destination + "\" already exists.  No backup number is left, so it was not replaced.");
    return Outcome::exit(kBackupsUsedUpStatus);
  }
  if (Outcome o = copy_file(files, destination, backup, Existing::keep); o.ends_run()) return o;
  write_line(out, "  \"" + destination + "\" already exists.  Backed up to \"" + backup + "\".");
  return Outcome::go_on();
}

Outcome copy_match(FileSystem& files, TextOutput& out, const std::string& source, const std::string& destination) {
  // A file that file_exists does not see (it failed to open it) is never
  // replaced: the copy then creates only where nothing is.
  const bool replacing = file_exists(files, destination);
  if (replacing) {
    bool same = false;
    if (Outcome o = compare(files, source, destination, same); o.ends_run()) return o;
    // Copying a file onto itself would empty it first.
    if (same) {
      write_line(out, "  \"" + destination + "\" is already in place.");
      return Outcome::go_on();
    }
    if (Outcome o = back_up(files, out, destination); o.ends_run()) return o;
  }
  return copy_file(files, source, destination, replacing ? Existing::replace : Existing::keep);
}

}  // namespace

Outcome copy_with_backups(platform::Host& host, TextOutput& out, const std::string& pattern,
                          const std::string& target) {
  const bool target_is_directory = is_directory(host.files, target);
  platform::FindData found;
  if (!host.search.find_first(pattern, platform::kAnyEntry, found).ok()) return Outcome::go_on();
  do {
    std::string destination = target;
    if (target_is_directory) {
      if (destination.empty() || destination.back() != platform::kDirectorySeparator) {
        destination.push_back(platform::kDirectorySeparator);
      }
      destination += found.name;
    }
    if (Outcome o = copy_match(host.files, out, found.name, destination); o.ends_run()) return o;
  } while (host.search.find_next(found).ok());
  return Outcome::go_on();
}

}  // namespace installer
