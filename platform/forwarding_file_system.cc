/*
 * Calls the wrapped file system through a pointer to member, passing each name through
 * inner_name() first; the call stays virtual, so the wrapped object's own override runs.
 */
#include "platform/forwarding_file_system.h"

namespace platform {

Status ForwardingFileSystem::forward(Status (FileSystem::*call)(const std::string&, const std::string&),
                                     const std::string& from, const std::string& to) {
  return (inner_.*call)(inner_name(from), inner_name(to));
}

Status ForwardingFileSystem::forward(Status (FileSystem::*call)(const std::string&, LockPtr&), const std::string& dir,
                                     LockPtr& lock) {
  return (inner_.*call)(inner_name(dir), lock);
}

}  // namespace platform
