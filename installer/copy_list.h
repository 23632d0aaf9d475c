// The add-on's files that the installer copies into the game directory:
// every pattern, in the order of the copies.
#pragma once

namespace installer {

inline constexpr const char* kCopyList[] = {
    "*.ART", "TILEFIX.EXE", "*.CON", "*.MAP", "*.WAV", "*.VOC",
    "*.DAT", "*.BAT",       "*.DFF", "*.TXT", "*.ANM",
};

}  // namespace installer
