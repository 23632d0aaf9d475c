#include "installer/copy_with_backups.h"

void copy_with_backups(dos::Services&, TextOutput&, const std::string&, const std::string&) {}
