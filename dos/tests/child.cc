// The child that HOSTTEST starts.  "CHILD N" prints "ok child N" and exits
// with status N; "CHILD OOM" grows a string until the heap is full, which
// ends it with the runtime's "Error: out of memory." and status 1.

#include <string>
#include <string_view>

#include "dos/runtime.h"

int main(int argc, char** argv) {
  if (argc < 2) return 255;
  std::string_view word = argv[1];
  if (word == "OOM") {
    std::string text;
    for (;;) text.append(1000, 'x');
  }
  int status = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return 255;
    status = status * 10 + (c - '0');
  }
  dosrt::write_stdout("ok child ");
  dosrt::write_stdout(word);
  dosrt::write_stdout("\r\n");
  return status;
}
