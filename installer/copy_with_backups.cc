#include "installer/copy_with_backups.h"

#include "installer/backup_name.h"
#include "installer/backup_steps.h"
#include "installer/copy_file.h"
#include "installer/dos_error_code.h"
#include "installer/other_spellings.h"
#include "installer/texts.h"
#include "installer/transient_code.h"
#include "platform/text.h"

namespace installer {

namespace {

using platform::FileSystem;
using platform::HostRules;
using platform::Status;

// NAME.000 to NAME.999: the three-digit extensions.
constexpr unsigned kLastBackupNumber = 999;

// The place that the run-time error report gives when two names cannot be
// told apart from one file; backup_steps.h has the one for a backup's name,
// and copy_file gives its own beside its checks.
constexpr Place kCompare{0x0001, 0x0BD4};

KIT_TRANSIENT
void write_line(TextOutput& out, const std::string& line) {
  out.write_text(line);
  out.write_line_end();
}

KIT_TRANSIENT
bool is_directory(FileSystem& files, const std::string& name) {
  platform::FileInfo info;
  return files.stat(name, info).ok() && (info.attributes & platform::kDirectory) != 0;
}

// A regular file of its own: no link to one, no device.
KIT_TRANSIENT
bool is_regular_entry(FileSystem& files, const std::string& name) {
  platform::FileInfo info;
  return files.stat_entry(name, info).ok() && info.kind == platform::EntryKind::kFile;
}

// Unknown is no answer: a backup of a file that is its own source would be
// pointless, and a failed query ends the run like a failed call of the copy.
KIT_TRANSIENT
Outcome compare(FileSystem& files, const std::string& a, const std::string& b, bool& same) {
  platform::FileInfo ia, ib;
  if (Status s = files.stat(a, ia); !s.ok()) return Outcome::runtime_error(dos_error_code(s), kCompare);
  if (Status s = files.stat(b, ib); !s.ok()) return Outcome::runtime_error(dos_error_code(s), kCompare);
  same = ia.same_file(ib);
  return Outcome::go_on();
}

// The first backup number of `destination` whose name no entry of any kind
// has (in any letter case), or one past the last when all are taken.
KIT_TRANSIENT
unsigned first_untaken(FileSystem& files, char separator, const std::string& destination) {
  unsigned number = 0;
  while (number <= kLastBackupNumber && files.exists(backup_name(destination, number, separator))) {
    ++number;
  }
  return number;
}

// Gives `from` the first backup name of `destination` from `number` on that
// nothing has; a name that something took meanwhile, even another process,
// is passed over, never replaced.  `backup` receives the name, or is empty
// when every one was taken.  `record` is told of each name before it is
// tried; `refused` is set when it refuses one, which is then not tried.
KIT_TRANSIENT
Status name_backup(FileSystem& files, char separator, NameNew name_new, const std::string& from,
                   const std::string& destination, unsigned number, std::string& backup, InstallRecord* record,
                   bool& refused) {
  refused = false;
  for (; number <= kLastBackupNumber; ++number) {
    backup = backup_name(destination, number, separator);
    if (record && !record->backup(destination, backup)) {
      refused = true;
      return Status();
    }
    Status s = (files.*name_new)(from, backup);
    if (s.code() != platform::Code::kExists) return s;
  }
  backup.clear();
  return Status();
}

// Where there are no hard links, or the destination is a link or a special
// file: its content copied whole to a temporary, which then takes the name.
KIT_TRANSIENT
Outcome back_up_by_copy(FileSystem& files, char separator, const std::string& destination, unsigned first,
                        std::string& backup, InstallRecord* record) {
  platform::WholeFile temporary(files);
  if (Outcome o = copy_to_temporary(files, destination, backup_name(destination, first, separator), temporary,
                                    record);
      o.ends_run()) {
    return o;
  }
  bool refused = false;
  Status named =
      name_backup(files, separator, &FileSystem::rename_new, temporary.name(), destination, first, backup, record,
                  refused);
  // Named as a backup; otherwise it goes as this returns.
  if (named.ok() && !backup.empty() && !refused) temporary.leave();
  if (refused) return record->stopped();
  if (!named.ok()) return Outcome::runtime_error(dos_error_code(named), kNameBackup);
  return Outcome::go_on();
}

// Saves the file at `destination` under a free backup name and says so;
// stops the run, after saying so, when no name is left.  A regular file is
// given the backup name as a second name (a hard link): the old content,
// stamp and bits stay there at no cost, while the copy replaces the
// destination's entry by a rename.  `saved` receives the file that the
// backup holds, for the copy to tell it from one that comes after: the
// backup itself where it is a link, the entry that was copied otherwise;
// nothing (no file's device and inode) where a look failed.
KIT_TRANSIENT
Outcome back_up(FileSystem& files, char separator, TextOutput& out, const std::string& destination,
                platform::FileInfo& saved, InstallRecord* record) {
  saved = platform::FileInfo{};
  const unsigned first = first_untaken(files, separator, destination);
  std::string backup;
  if (first <= kLastBackupNumber) {
    Status named = Status::failure(platform::Op::kLinkNew, platform::Code::kNotSupported, destination);
    if (is_regular_entry(files, destination)) {
      bool refused = false;
      named = name_backup(files, separator, &FileSystem::link_new, destination, destination, first, backup, record,
                          refused);
      if (refused) return record->stopped();
      if (named.ok() && !backup.empty() && !files.stat_entry(backup, saved).ok()) saved = platform::FileInfo{};
    }
    if (named.code() == platform::Code::kNotSupported) {
      if (!files.stat_entry(destination, saved).ok()) saved = platform::FileInfo{};
      if (Outcome o = back_up_by_copy(files, separator, destination, first, backup, record); o.ends_run()) return o;
    } else if (!named.ok()) {
      return Outcome::runtime_error(dos_error_code(named), kNameBackup);
    }
  }
  if (backup.empty()) {
    write_line(out, texts::no_backup_left(destination));
    return Outcome::exit(kBackupsUsedUpStatus);
  }
  write_line(out, texts::backed_up(destination, backup));
  return Outcome::go_on();
}

// A file that another program saved at the destination between its backup
// and the copy, which the copy's rename left under `displaced`: kept under
// the next backup number, and said so as for any backup.  Where no number
// is left it goes back to its name, in the copy's place, and the run stops
// as it stops for a file that cannot be backed up.  No record tells of
// it: it is no change of the installation's but another program's file,
// which no undo may take; an undo that finds it still under the copy's
// temporary name keeps it there (journal_undo.h), and one that comes after
// finds it under a backup number that no record names, and leaves it.
KIT_TRANSIENT
Outcome keep_displaced(FileSystem& files, char separator, TextOutput& out, const std::string& displaced,
                       const std::string& destination) {
  std::string backup;
  bool refused = false;
  Status named = name_backup(files, separator, &FileSystem::rename_new, displaced, destination,
                             first_untaken(files, separator, destination), backup, nullptr, refused);
  if (!named.ok()) return Outcome::runtime_error(dos_error_code(named), kNameBackup);
  if (!backup.empty()) {
    write_line(out, texts::backed_up(destination, backup));
    return Outcome::go_on();
  }
  platform::FileInfo copy;
  bool again = false;
  if (files.stat_entry(destination, copy).ok()) files.replace_saved(displaced, destination, copy, again);
  write_line(out, texts::no_backup_left(destination));
  return Outcome::exit(kBackupsUsedUpStatus);
}

KIT_TRANSIENT
Outcome copy_match(FileSystem& files, const HostRules& rules, TextOutput& out, const std::string& source,
                   const std::string& destination, InstallRecord* record) {
  // A file that file_exists does not see (it failed to open it) is never
  // replaced: the copy then goes only where nothing is.
  const bool replacing = file_exists(files, destination);
  Replacing replaced;
  if (replacing) {
    bool same = false;
    if (Outcome o = compare(files, source, destination, same); o.ends_run()) return o;
    // Its own source needs neither a copy nor a backup of itself.
    if (same) {
      write_line(out, texts::in_place(destination));
      return Outcome::go_on();
    }
    if (Outcome o = back_up(files, rules.directory_separator, out, destination, replaced.saved, record);
        o.ends_run()) {
      return o;
    }
  }
  if (record && !record->copy(source, destination)) return record->stopped();
  Outcome copied =
      copy_file(files, source, destination, replacing ? Existing::replace : Existing::keep, replaced, record);
  if (copied.ends_run()) return copied;
  if (record && !record->written(destination)) return record->stopped();
  if (!replaced.displaced.empty()) {
    if (Outcome o = keep_displaced(files, rules.directory_separator, out, replaced.displaced, destination);
        o.ends_run()) {
      return o;
    }
  }
  return replacing && kOtherSpellingsStep ? kOtherSpellingsStep(files, rules, out, destination, record)
                                          : Outcome::go_on();
}

}  // namespace

// For the step after the copies (other_spellings.cc), in its own file, which
// DOS's build leaves out: these calls stay local here, which costs DOS's
// segment less.
KIT_TRANSIENT
unsigned backups::first_untaken(FileSystem& files, char separator, const std::string& destination) {
  return installer::first_untaken(files, separator, destination);
}

KIT_TRANSIENT
Status backups::name_backup(FileSystem& files, char separator, NameNew name_new, const std::string& from,
                            const std::string& destination, unsigned number, std::string& backup,
                            InstallRecord* record, bool& refused) {
  return installer::name_backup(files, separator, name_new, from, destination, number, backup, record, refused);
}

KIT_TRANSIENT
Outcome back_up(FileSystem& files, const HostRules& rules, TextOutput& out, const std::string& destination,
                InstallRecord* record) {
  platform::FileInfo saved;
  return back_up(files, rules.directory_separator, out, destination, saved, record);
}

KIT_TRANSIENT
Outcome copy_with_backups(platform::Host& host, TextOutput& out, const std::string& pattern,
                          const std::string& target, InstallRecord* record) {
  const bool target_is_directory = is_directory(host.files, target);
  platform::FindData found;
  if (!host.search.find_first(pattern, platform::kAnyEntry, found).ok()) return Outcome::go_on();
  do {
    std::string destination = target;
    if (target_is_directory) {
      if (destination.empty() || destination.back() != host.rules.directory_separator) {
        destination.push_back(host.rules.directory_separator);
      }
      destination += found.name;
    }
    if (Outcome o = copy_match(host.files, host.rules, out, found.name, destination, record); o.ends_run()) return o;
  } while (host.search.find_next(found).ok());
  return Outcome::go_on();
}

}  // namespace installer
