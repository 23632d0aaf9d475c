/*
 * Shortens a search pattern or a program's name to the limit before the wrapped service gets it;
 * the mask, the command tail and the results pass through untouched.
 */
#include "installer/name_limit.h"

namespace installer {

using platform::Status;

std::string cut_name(const std::string& name, size_t limit) {
  return name.size() > limit ? name.substr(0, limit) : name;
}

Status NameLimitSearch::find_first(const std::string& pattern, uint8_t mask, platform::FindData& data) {
  return inner_.find_first(cut_name(pattern, limit_), mask, data);
}

Status NameLimitPrograms::run(const std::string& program, const std::string& command_tail, int& exit_status) {
  return inner_.run(cut_name(program, limit_), command_tail, exit_status);
}

}  // namespace installer
