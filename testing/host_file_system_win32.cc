/*
 * Binds the host-neutral test factories to the Win32 file system and the installer's Win32 host,
 * which the wrapper object owns.
 */
#include <windows.h>

#include "installer/win32_host.h"
#include "platform/win32_file_system.h"
#include "platform/win32_text.h"
#include "testing/host_file_system.h"

namespace test_support {

const char* const kHostName = "Win32";

std::unique_ptr<platform::FileSystem> make_host_file_system(const std::string& root) {
  return std::make_unique<platform::Win32FileSystem>(root);
}

namespace {

class HostOfTheMain : public InstallerHost {
 public:
  platform::Host host() override { return host_.host(); }

 private:
  installer::Win32Host host_;
};

}  // namespace

std::unique_ptr<InstallerHost> make_installer_host() { return std::make_unique<HostOfTheMain>(); }

// Sets the attributes as a whole instead of adding one, so a hidden or archive mark on the file is
// dropped.
void make_read_only(const std::string& path) {
  ::SetFileAttributesW(platform::wide(path).c_str(), FILE_ATTRIBUTE_READONLY);
}

}  // namespace test_support
