#include <windows.h>

#include "platform/win32_file_system.h"
#include "platform/win32_text.h"
#include "testing/host_file_system.h"

namespace test_support {

const char* const kHostName = "Win32";

std::unique_ptr<platform::FileSystem> make_host_file_system(const std::string& root) {
  return std::make_unique<platform::Win32FileSystem>(root);
}

void make_read_only(const std::string& path) {
  ::SetFileAttributesW(platform::wide(path).c_str(), FILE_ATTRIBUTE_READONLY);
}

}  // namespace test_support
