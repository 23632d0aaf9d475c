/*
 * Turns operations into names and builds failed Status values.
 */
#include "platform/status.h"

namespace platform {

const char* op_name(Op op) {
  // Indexed by the value of Op, so the order must follow the enum: kOpenUpdate is 1 and gives
  // open_update.
  static constexpr const char* kNames[kOpCount] = {
      "open_read",  "open_update", "create",     "create_new", "create_temporary", "read",
      "write",      "seek",        "size",       "close",      "get_stamp",        "set_stamp",
      "get_mode",   "set_mode",    "stat",       "stat_entry", "list",             "rename",
      "rename_new", "link_new",    "remove",     "find_first", "find_next",        "change_directory",
      "lock_directory", "start_program", "sync",
  };
  auto i = static_cast<int>(op);
  return i >= 0 && i < kOpCount ? kNames[i] : "?";
}

Status Status::failure(Op op, Code code, std::string_view name, int host_code) {
  Status s;
  s.op_ = op;
  // A failure given kOk becomes kFailure, so ok() is false for whatever this returns.
  s.code_ = code == Code::kOk ? Code::kFailure : code;
  s.name_ = std::string(name);
  s.host_code_ = host_code;
  return s;
}

}  // namespace platform
