// console_harness: INSTALL.EXE on a console of its own, driven as a player
// drives it, for tests/windows/install_console.sh.
//
//   console_harness [--alone] KIT_DIR PROGRAM ANSWER OUT_PREFIX [ARGUMENT...]
//
// Starts PROGRAM (with the ARGUMENTs) in KIT_DIR with a new console
// (CREATE_NEW_CONSOLE), attaches to that console, waits until the prompt is
// on the screen, writes it to OUT_PREFIXprompt.txt, types
// ANSWER and Enter (WriteConsoleInputW; "#" in ANSWER is Backspace, as the
// DOS tests type it), and at each of the two pauses
// ("Press any key to continue..." on the screen) writes the 80x25 cells and
// their attributes (ReadConsoleOutputW) to OUT_PREFIX1.txt and
// OUT_PREFIX2.txt, then presses a key.  Prints "status N", the program's
// exit status, and exits with 0; with 1 and the screen as it then stood
// when the program did not get that far in 30 s.  The screen files hold 25
// lines of the characters (UTF-8), then 25 lines of 80 attributes, two hex
// digits each.  After the last pause the program must end by itself: the
// harness is a second process on its console, as a shell would be.
//
// With --alone the program is left alone on its console, as when started by
// a double-click: once the prompt is on the screen the harness keeps handles
// to the console's input and to the program's screen buffer and leaves the
// console (FreeConsole), so that GetConsoleProcessList shows the program
// alone from the answer to the end.  The run then ends with "Press any key
// to close this window...": the harness takes that screen (OUT_PREFIXend.txt),
// sees the program still running, presses a key and takes its status.  The
// pauses are awaited until that line comes (an early end has none).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32_text.h"

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr DWORD kTimeoutMs = 30000;
const std::wstring kPause = L"Press any key to continue...";
const std::wstring kHold = L"Press any key to close this window...";

// With --alone, the handles kept after leaving the console; else null, and
// each look opens the console's own.
HANDLE kept_input = nullptr;
HANDLE kept_output = nullptr;

HANDLE open_console(const wchar_t* name) {
  return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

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
  HANDLE out = kept_output ? kept_output : open_console(L"CONOUT$");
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
  if (!kept_output) ::CloseHandle(out);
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
  HANDLE in = kept_input ? kept_input : open_console(L"CONIN$");
  for (wchar_t c : text) {
    const SHORT scan = ::VkKeyScanW(c);
    if (c == L'#') {
      press(in, L'\b', VK_BACK);
    } else {
      press(in, c, c == L'\r' ? VK_RETURN : static_cast<WORD>(scan == -1 ? 0 : scan & 0xFF));
    }
  }
  if (!kept_input) ::CloseHandle(in);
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
  const bool alone = argc > 1 && std::wstring(argv[1]) == L"--alone";
  if (alone) {
    --argc;
    ++argv;
  }
  if (argc < 5) {
    std::fprintf(stderr, "usage: console_harness [--alone] KIT_DIR PROGRAM ANSWER OUT_PREFIX [ARGUMENT...]\n");
    return 2;
  }
  const std::wstring kit = argv[1], program = argv[2], answer = argv[3];
  const std::string prefix = platform::narrow(argv[4]);
  std::wstring command_line = L"\"" + program + L"\"";
  for (int i = 5; i < argc; ++i) command_line += L" " + std::wstring(argv[i]);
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
  // The prompt's last words: its lines are written one after the other.
  if (!wait_for(process.hProcess, [](const Screen& s) { return s.holds(L"anything to quit now"); }, screen)) {
    return fail("no prompt", screen);
  }
  if (!write_file(prefix + "prompt.txt", text_of(screen))) return fail("cannot write", screen);
  if (alone) {
    // The prompt stands on the program's own screen buffer, the console's
    // active one from now to the end.
    kept_input = open_console(L"CONIN$");
    kept_output = open_console(L"CONOUT$");
    if (kept_input == INVALID_HANDLE_VALUE || kept_output == INVALID_HANDLE_VALUE) {
      return fail("cannot open the console's handles", screen);
    }
    ::FreeConsole();
  }
  type(answer + L"\r");
  bool held = false;
  for (int n = 1; n <= 2 && !held; ++n) {
    // The second pause: the first page's text is gone from the screen's
    // last row, a new pause stands there.
    auto at_pause = [n, alone](const Screen& s) {
      return (alone && s.holds(kHold)) || (s.holds(kPause) && (n == 1 || s.holds(L"Enjoy capturing!")));
    };
    if (!wait_for(process.hProcess, at_pause, screen)) {
      return fail(alone ? "neither a pause nor the closing line" : "no pause", screen);
    }
    held = alone && screen.holds(kHold);
    if (held) break;
    if (!write_file(prefix + std::to_string(n) + ".txt", text_of(screen))) return fail("cannot write", screen);
    type(L" ");
  }
  if (alone) {
    if (!held && !wait_for(process.hProcess, [](const Screen& s) { return s.holds(kHold); }, screen)) {
      return fail("the run ended without asking for a key to close the window", screen);
    }
    if (!write_file(prefix + "end.txt", text_of(screen))) return fail("cannot write", screen);
    if (::WaitForSingleObject(process.hProcess, 300) != WAIT_TIMEOUT) {
      return fail("the program ended without waiting for the key", screen);
    }
    type(L" ");
  } else if (wait_for(process.hProcess, [](const Screen& s) { return s.holds(kHold); }, screen)) {
    ::TerminateProcess(process.hProcess, 99);
    return fail("the program holds a console that another process shares", screen);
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
