// How the host learns which temporary a run may leave behind.  The core
// removes its temporaries itself on every end it sees; a host that can be
// ended by a signal (Ctrl-C, a hang-up) is told the name so that it can
// remove the one that is there at that moment.
#pragma once

#include <string>

namespace tilefix {

class TemporaryListener {
 public:
  virtual ~TemporaryListener() = default;
  // From now on `name` may exist and is the run's own: said before the
  // temporary is made, so that no moment passes with a file the host does
  // not know of.
  virtual void may_exist(const std::string& name) = 0;
  // The temporary is gone: renamed into place, removed, or never made.
  virtual void gone() = 0;
};

}  // namespace tilefix
