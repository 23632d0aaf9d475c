// How a host spells paths and names, as a value that each program's main
// picks for its host and hands to the cores (in platform::Host, or to the
// tool's run), so that the cores hold no condition on the host they were
// built for and a test can run them with another host's rules.
#pragma once

namespace platform {

struct HostRules {
  // Between the directories of a path: a backslash or "/".
  char directory_separator;
  // Between the entries of PATH: ";" or ":".
  char path_list_separator;
  // Whether the file system tells names apart by letter case: where it
  // does not, it finds every name under any spelling itself, and the kit's
  // letter-case rules (case_folding.h) stay out of its programs.
  bool names_have_case;
};

inline constexpr HostRules kPosixRules{'/', ':', true};
inline constexpr HostRules kDosRules{'\\', ';', false};
// Windows spells paths as DOS does, and its file system ignores letter case
// itself.
inline constexpr HostRules kWindowsRules{'\\', ';', false};

}  // namespace platform
