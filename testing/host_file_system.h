// The host's own FileSystem, for the tests that every host's passes alike
// (platform/file_system_contract_test.cc, whole_file_contract_test.cc): the
// POSIX one or the Win32 one, by the file that the build links.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/host.h"

namespace test_support {

// "Posix", "Win32": the host's part of the tests' names.
extern const char* const kHostName;

// The host's files, names taken relative to `root`.
std::unique_ptr<platform::FileSystem> make_host_file_system(const std::string& root);

// The host as the installer's main makes it (the files by the host's
// letter-case rules, its directory search, its programs), names relative to
// the current directory: for the installer's tests that every host passes.
class InstallerHost {
 public:
  virtual ~InstallerHost() = default;
  virtual platform::Host host() = 0;
};
std::unique_ptr<InstallerHost> make_installer_host();

// Makes the file at `path` one that its user may not write (mode 0444, the
// read-only attribute).
void make_read_only(const std::string& path);

}  // namespace test_support
