/*
 * Binds the host-neutral test factories to the POSIX file system and the installer's POSIX host,
 * which the wrapper object owns for as long as the test keeps it.
 */
#include <sys/stat.h>

#include "installer/posix_host.h"
#include "platform/posix_file_system.h"
#include "testing/host_file_system.h"

namespace test_support {

const char* const kHostName = "Posix";

std::unique_ptr<platform::FileSystem> make_host_file_system(const std::string& root) {
  return std::make_unique<platform::PosixFileSystem>(root);
}

namespace {

class HostOfTheMain : public InstallerHost {
 public:
  platform::Host host() override { return host_.host(); }

 private:
  installer::PosixHost host_;
};

}  // namespace

std::unique_ptr<InstallerHost> make_installer_host() { return std::make_unique<HostOfTheMain>(); }

// Sets the whole mode, so execute bits go along with the write bits.
void make_read_only(const std::string& path) { ::chmod(path.c_str(), 0444); }

}  // namespace test_support
