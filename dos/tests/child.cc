// The child that HOSTTEST starts.  "CHILD N" prints "ok child N" and exits
// with status N; "CHILD OOM" grows a string until the heap is full, which
// ends it with the runtime's "Error: out of memory." and status 1.  "CHILD
// TMP" does the same while it writes a whole file, its temporary open and
// written to, and prints the temporary's name first: that end removes it.

#include <string>
#include <string_view>

#include "dos/runtime.h"
#include "platform/dos_file_system.h"
#include "platform/whole_file.h"

namespace {

[[noreturn]] void fill_the_heap() {
  std::string text;
  for (;;) text.append(1000, 'x');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 255;
  std::string_view word = argv[1];
  if (word == "OOM") fill_the_heap();
  if (word == "TMP") {
    platform::DosFileSystem files;
    platform::WholeFile whole(files);
    platform::FilePtr file;
    if (!whole.create("CHILD.OUT", 0644, file).ok() || !file->write("part", 4).ok()) return 254;
    dosrt::write_stdout("ok child temporary " + whole.name() + "\r\n");
    fill_the_heap();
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
