/*
 * Forwards each call to the wrapped service after shortening the names in it, and hands the
 * service's status and results back unchanged. The file system methods shorten through cut(), the
 * search and the programs through cut_name directly, both with the limit given at construction.
 * Shortening is silent: no status tells the caller that another name was used.
 */
#include "installer/name_limit.h"

namespace installer {

using platform::FilePtr;
using platform::Status;

// The limit counts bytes and is itself allowed: with 79, a name of 79 stays whole and one of 80
// loses its last byte. The largest size_t turns cutting off.
std::string cut_name(const std::string& name, size_t limit) {
  return name.size() > limit ? name.substr(0, limit) : name;
}

Status NameLimitFileSystem::open_read(const std::string& name, FilePtr& file) {
  return inner_.open_read(cut(name), file);
}

Status NameLimitFileSystem::open_update(const std::string& name, FilePtr& file) {
  return inner_.open_update(cut(name), file);
}

Status NameLimitFileSystem::create(const std::string& name, unsigned mode, FilePtr& file) {
  return inner_.create(cut(name), mode, file);
}

Status NameLimitFileSystem::create_new(const std::string& name, unsigned mode, FilePtr& file) {
  return inner_.create_new(cut(name), mode, file);
}

// Only `beside` is cut. `name` comes back as the inner file system chose it, and is cut like any
// other if the caller passes it in again.
Status NameLimitFileSystem::create_temporary(const std::string& beside, unsigned mode, FilePtr& file,
                                             std::string& name) {
  return inner_.create_temporary(cut(beside), mode, file, name);
}

Status NameLimitFileSystem::stat(const std::string& name, platform::FileInfo& info) {
  return inner_.stat(cut(name), info);
}

Status NameLimitFileSystem::stat_entry(const std::string& name, platform::FileInfo& info) {
  return inner_.stat_entry(cut(name), info);
}

bool NameLimitFileSystem::exists(const std::string& name) { return inner_.exists(cut(name)); }

Status NameLimitFileSystem::list(const std::string& dir, std::vector<std::string>& names) {
  return inner_.list(cut(dir), names);
}

// Each name is cut on its own, so two long names that differ only past the limit arrive here as
// the same name.
Status NameLimitFileSystem::rename(const std::string& from, const std::string& to) {
  return inner_.rename(cut(from), cut(to));
}

Status NameLimitFileSystem::rename_new(const std::string& from, const std::string& to) {
  return inner_.rename_new(cut(from), cut(to));
}

Status NameLimitFileSystem::link_new(const std::string& from, const std::string& to) {
  return inner_.link_new(cut(from), cut(to));
}

Status NameLimitFileSystem::remove(const std::string& name) { return inner_.remove(cut(name)); }

Status NameLimitFileSystem::change_directory(const std::string& path) {
  return inner_.change_directory(cut(path));
}

Status NameLimitFileSystem::lock_directory(const std::string& dir, platform::LockPtr& lock) {
  return inner_.lock_directory(cut(dir), lock);
}

// A wildcard or extension past the limit is lost with the rest, so a long pattern may match
// something else.
Status NameLimitSearch::find_first(const std::string& pattern, uint8_t mask, platform::FindData& data) {
  return inner_.find_first(cut_name(pattern, limit_), mask, data);
}

Status NameLimitPrograms::run(const std::string& program, const std::string& command_tail, int& exit_status) {
  return inner_.run(cut_name(program, limit_), command_tail, exit_status);
}

}  // namespace installer
