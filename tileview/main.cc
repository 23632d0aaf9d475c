// tileview for POSIX, over the host's file system.
#include "platform/posix_file_system.h"
#include "tileview/posix_main.h"

int main(int argc, char** argv) {
  platform::PosixFileSystem files;
  return tileview::posix_main(argc, argv, files);
}
