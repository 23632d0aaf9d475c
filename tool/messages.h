// The tool's catalogue of lines and the names they quote.  Every line a run
// prints comes from here; a failure becomes its line in line_for().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/file_names.h"
#include "tool/line_sink.h"
#include "tool/failure.h"

namespace tilefix {

// The group file as the lines quote it.
inline constexpr char kGroupFileLabel[] = "DUKE3D.GRP";

inline constexpr char kBannerLine[] = "TILEFIX v1.00";
inline constexpr char kSearchingLine[] = "Searching group file...";
inline constexpr char kInvalidTokenLine[] = "Warning! Invalid token encountered in diff file";
inline constexpr char kCompleteLine[] = "Complete.";
inline constexpr char kOutOfMemoryLine[] = "Error: out of memory.";

// The usage text, line by line, after the banner.
extern const char* const kUsageLines[5];
// The first of the two lines for a switch that is neither /make nor /apply.
// On a terminal the switch is shown with its control characters as '?', so
// that an argument cannot move the cursor, change colours or retitle the
// window.
std::string invalid_switch_line(const std::string& lowered_switch, Terminal terminal);

inline constexpr char kHelpHintLine[] = "(TILEFIX /? for help)";

std::string comparing_line(const std::string& art_name);
std::string creating_line(const std::string& art_name);
// The last line of a /make that wrote its patch: the files were identical
// only when no slot and no field of the header differed.
std::string made_line(int changed_slots, int same_slots, bool header_changed);

// The line a run that stopped with `failure` ends with.
std::string line_for(const Failure& failure, int16_t tile_file_num);

}  // namespace tilefix
