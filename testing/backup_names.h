// How the tests that check the installer lost no file tell its numbered
// backups, worked out apart from the installer's own code.
#pragma once

#include <string>

namespace test_support {

// A stem, a dot and three digits: "TILES012.000", "readme.042".
bool is_backup_name(const std::string& name);

}  // namespace test_support
