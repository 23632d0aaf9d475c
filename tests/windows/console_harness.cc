// console_harness: INSTALL.EXE on a console of its own, driven as a player
// drives it, for tests/windows/install_console.sh.
//
//   console_harness KIT_DIR PROGRAM ANSWER OUT_PREFIX
//
// Starts PROGRAM in KIT_DIR with a new console (CREATE_NEW_CONSOLE),
// attaches to that console, waits until the prompt is on the screen, types
// ANSWER and Enter (WriteConsoleInputW; "#" in ANSWER is Backspace, as the
// DOS tests type it), and at each of the two pauses
// ("Press any key to continue..." on the screen) writes the 80x25 cells and
// their attributes (ReadConsoleOutputW) to OUT_PREFIX1.txt and
// OUT_PREFIX2.txt, then presses a key.  Prints "status N", the program's
// exit status, and exits with 0; with 1 and the screen as it then stood
// when the program did not get that far in 30 s.  The screen files hold 25
// lines of the characters (UTF-8), then 25 lines of 80 attributes, two hex
// digits each.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32_text.h"

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr DWORD kTimeoutMs = 30000;

struct Screen {
  std::vector<std::wstring> rows;
  std::vector<std::vector<WORD>> attributes;
  bool holds(const std::wstring& text) const {
    for (const std::wstring& row : rows) {
      if (row.find(text) != std::wstring::npos) return true;
    }
    return false;
  }
};

// The console's active screen buffer as it stands, top left 80x25.
Screen read_screen() {
  Screen screen;
  HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return screen;
  std::vector<CHAR_INFO> cells(kRows * kColumns);
  SMALL_RECT region{0, 0, kColumns - 1, kRows - 1};
  if (::ReadConsoleOutputW(out, cells.data(), COORD{kColumns, kRows}, COORD{0, 0}, &region)) {
    for (int r = 0; r < kRows; ++r) {
      std::wstring row;
      std::vector<WORD> attributes;
      for (int c = 0; c < kColumns; ++c) {
        row.push_back(cells[r * kColumns + c].Char.UnicodeChar);
        attributes.push_back(cells[r * kColumns + c].Attributes & 0xFF);
      }
      screen.rows.push_back(row);
      screen.attributes.push_back(attributes);
    }
  }
  ::CloseHandle(out);
  return screen;
}

std::string text_of(const Screen& screen) {
  std::string text;
  for (const std::wstring& row : screen.rows) text += platform::narrow(row) + "\n";
  for (const std::vector<WORD>& row : screen.attributes) {
    char hex[3];
    for (WORD a : row) {
      std::snprintf(hex, sizeof hex, "%02X", a);
      text += hex;
    }
    text += "\n";
  }
  return text;
}

// Polls the screen until `done` holds of it or the program ends or the time
// is up; the screen it saw last.
template <typename Done>
bool wait_for(HANDLE process, Done done, Screen& screen) {
  const ULONGLONG deadline = ::GetTickCount64() + kTimeoutMs;
  while (::GetTickCount64() < deadline) {
    screen = read_screen();
    if (done(screen)) return true;
    if (::WaitForSingleObject(process, 10) == WAIT_OBJECT_0) return false;
  }
  return false;
}

void press(HANDLE in, wchar_t c, WORD key) {
  INPUT_RECORD records[2]{};
  for (int i = 0; i < 2; ++i) {
    records[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
    k.bKeyDown = i == 0;
    k.wRepeatCount = 1;
    k.wVirtualKeyCode = key;
    k.uChar.UnicodeChar = c;
  }
  DWORD written = 0;
  ::WriteConsoleInputW(in, records, 2, &written);
}

void type(const std::wstring& text) {
  HANDLE in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  for (wchar_t c : text) {
    const SHORT scan = ::VkKeyScanW(c);
    if (c == L'#') {
      press(in, L'\b', VK_BACK);
    } else {
      press(in, c, c == L'\r' ? VK_RETURN : static_cast<WORD>(scan == -1 ? 0 : scan & 0xFF));
    }
  }
  ::CloseHandle(in);
}

bool write_file(const std::string& name, const std::string& text) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return false;
  std::fwrite(text.data(), 1, text.size(), f);
  return std::fclose(f) == 0;
}

int fail(const char* what, const Screen& screen) {
  std::printf("%s; the screen:\n%s", what, text_of(screen).c_str());
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: console_harness KIT_DIR PROGRAM ANSWER OUT_PREFIX\n");
    return 2;
  }
  const std::wstring kit = argv[1], program = argv[2], answer = argv[3];
  const std::string prefix = platform::narrow(argv[4]);
  std::wstring command_line = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                        kit.c_str(), &startup, &process)) {
    std::printf("cannot start the program: error %lu\n", ::GetLastError());
    return 1;
  }
  ::FreeConsole();
  bool attached = false;
  for (int attempt = 0; attempt < 3000 && !attached; ++attempt) {
    attached = ::AttachConsole(process.dwProcessId);
    if (!attached) ::Sleep(10);
  }
  Screen screen;
  if (!attached) return fail("cannot attach to the program's console", screen);
  if (!wait_for(process.hProcess, [](const Screen& s) { return s.holds(L"Please enter the name"); }, screen)) {
    return fail("no prompt", screen);
  }
  type(answer + L"\r");
  const std::wstring pause = L"Press any key to continue...";
  for (int n = 1; n <= 2; ++n) {
    // The second pause: the first page's text is gone from the screen's
    // last row, a new pause stands there.
    auto at_pause = [&pause, n](const Screen& s) {
      return s.holds(pause) && (n == 1 || s.holds(L"Enjoy capturing!"));
    };
    if (!wait_for(process.hProcess, at_pause, screen)) return fail("no pause", screen);
    if (!write_file(prefix + std::to_string(n) + ".txt", text_of(screen))) return fail("cannot write", screen);
    type(L" ");
  }
  if (::WaitForSingleObject(process.hProcess, kTimeoutMs) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 99);
    return fail("the program did not end", read_screen());
  }
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  std::printf("status %lu\n", status);
  return 0;
}
