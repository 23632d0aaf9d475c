// One line per check on standard output: "ok NAME" or "FAIL NAME detail",
// and "note NAME detail" for what a host is known to leave out (DOSBox).
// tests/dos/ reads these lines.
#pragma once

#include <string>
#include <string_view>

#include "dos/runtime.h"
#include "platform/status.h"
#include "platform/text.h"

namespace dostest {

inline int passed = 0;
inline int failed = 0;

inline void line(std::string_view a, std::string_view b, std::string_view c = "") {
  std::string text(a);
  text.append(" ").append(b);
  if (!c.empty()) text.append(" ").append(c);
  text.append("\r\n");
  dosrt::write_stdout(text);
}

inline bool check(bool ok, std::string_view name, std::string_view detail = "") {
  if (ok) {
    ++passed;
    line("ok", name);
  } else {
    ++failed;
    line("FAIL", name, detail);
  }
  return ok;
}

inline void note(std::string_view name, std::string_view detail) { line("note", name, detail); }

// "op=open_read code=1 host=2" for a failure line.
inline std::string describe(const platform::Status& s) {
  return "op=" + std::string(platform::op_name(s.op())) + " code=" +
         platform::decimal(static_cast<int>(s.code())) + " host=" + platform::decimal(s.host_code());
}

inline bool check_ok(const platform::Status& s, std::string_view name) { return check(s.ok(), name, describe(s)); }

inline bool check_code(const platform::Status& s, platform::Code code, std::string_view name) {
  return check(s.code() == code, name, describe(s));
}

}  // namespace dostest
