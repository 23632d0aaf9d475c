#include "installer/copy_with_backups.h"

#include "installer/backup_name.h"
#include "installer/copy_file.h"
#include "installer/installer_exit.h"

namespace {

// NAME.000 to NAME.999: the three-digit extensions.
constexpr unsigned kLastBackupNumber = 999;
constexpr int kBackupsUsedUpStatus = 1;

void write_line(TextOutput& out, const std::string& line) {
  out.write_text(line);
  out.write_line_end();
}

// The place that the run-time error report gives when two names cannot be
// told apart from one file; copy_file's places are beside its checks.
constexpr uint16_t kCompareSegment = 0x0001;
constexpr uint16_t kCompareOffset = 0x0BD4;

// Unknown is no answer: copying a file onto itself would empty it, so a
// failed query ends the run like a failed call of the copy.
dos::FileIdentity identity_of(dos::Files& files, const std::string& name) {
  dos::FileIdentity identity;
  if (int code = files.get_identity(name, identity)) throw RuntimeErrorExit{code, kCompareSegment, kCompareOffset};
  return identity;
}

bool same_file(dos::Files& files, const std::string& a, const std::string& b) {
  dos::FileIdentity ia = identity_of(files, a);
  dos::FileIdentity ib = identity_of(files, b);
  return ia == ib;
}

// The first backup name of `destination` that no readable file holds.
// Stops the run, after saying so, when all of them are taken.
std::string free_backup_name(dos::Files& files, TextOutput& out, const std::string& destination) {
  for (unsigned number = 0; number <= kLastBackupNumber; ++number) {
    std::string candidate = backup_name(destination, number);
    if (!file_exists(files, candidate)) return candidate;
  }
  write_line(out, "  \"" + destination + "\" already exists.  No backup number is left, so it was not replaced.");
  throw InstallerStop{kBackupsUsedUpStatus};
}

}  // namespace

void copy_with_backups(dos::Services& dos, TextOutput& out, const std::string& pattern,
                       const std::string& target) {
  dos::Files& files = dos.files;
  uint8_t attributes = 0;
  if (files.get_attributes(target, attributes) != 0) attributes = 0;
  const bool target_is_directory = (attributes & dos::kDirectory) != 0;

  dos::FindData found;
  if (dos.search.find_first(pattern, dos::kAnyEntry, found) != 0) return;
  do {
    std::string destination = target;
    if (target_is_directory) {
      if (destination.empty() || destination.back() != '/') destination.push_back('/');
      destination += found.name;
    }
    // A file that file_exists does not see (it failed to open it) is never
    // replaced: the copy then creates only where nothing is.
    const bool replacing = file_exists(files, destination);
    if (replacing) {
      // Copying a file onto itself would empty it first.
      if (same_file(files, found.name, destination)) {
        write_line(out, "  \"" + destination + "\" is already in place.");
        continue;
      }
      std::string backup = free_backup_name(files, out, destination);
      copy_file(files, destination, backup, Existing::keep);
      write_line(out, "  \"" + destination + "\" already exists.  Backed up to \"" + backup + "\".");
    }
    copy_file(files, found.name, destination, replacing ? Existing::replace : Existing::keep);
  } while (dos.search.find_next(found) == 0);
}
