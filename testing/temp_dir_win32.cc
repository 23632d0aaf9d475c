// TempDir on Windows: a new directory under GetTempPathW (inside the wine
// prefix when run under wine), known by its full path.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/win32_text.h"
#include "testing/temp_dir.h"

namespace test_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  wchar_t base[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetTempPathW failed");
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::wstring dir = std::wstring(base, n) + L"kit-test." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                       std::to_wstring(serial++);
    if (::CreateDirectoryW(dir.c_str(), nullptr)) {
      path_ = platform::narrow(fs::canonical(fs::path(dir)).wstring());
      return;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("no scratch directory could be made");
}

TempDir::~TempDir() {
  // Read-only files are removed only once the attribute is gone.
  std::error_code ec;
  const fs::path root(platform::wide(path_));
  fs::recursive_directory_iterator it(root, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  fs::remove_all(root, ec);
}

std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(platform::wide(dir)))) {
    names.push_back(platform::narrow(entry.path().filename().wstring()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace test_support
