#include "installer/copy_file.h"

void copy_file(dos::Files&, const std::string&, const std::string&) {}

bool file_exists(dos::Files& files, const std::string& name) {
  dos::Handle handle;
  if (files.open_read(name, handle) != 0) return false;
  return files.close(handle) == 0;
}
