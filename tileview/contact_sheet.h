// What a contact sheet of the inputs shows, in which colours, and whether
// it is small enough to draw.
#pragma once

#include <cstdint>
#include <vector>

#include "tileview/inputs.h"
#include "tileview/palette.h"
#include "tileview/sheet_image.h"
#include "tileview/sheet_layout.h"

namespace tileview {

inline constexpr int kTileColumns = 16;
inline constexpr int kPairColumns = 8;

// Without --scale, the sheet takes the largest scale up to kMaxDefaultScale at
// which its largest picture is at most kReadableSide pixels on its longer
// side (1 when none is) and the sheet fits: small tiles are magnified,
// large ones are not.
inline constexpr int kMaxDefaultScale = 8;
inline constexpr int64_t kReadableSide = 256;

// The largest sheet drawn: libpng's own limit on a side, and 256 million
// pixels (768 MB of image) in all.
inline constexpr int64_t kMaxSheetSide = 1000000;
inline constexpr int64_t kMaxSheetPixels = int64_t{1} << 28;

// Every slot of each ART file (those of a group file in directory order),
// slot by slot, labelled with its tile number; of a patch, only the slots it
// holds whole, each as a pair: the group file's copy, then the rebuilt slot,
// whose changed pixels are those whose bytes differ from the copy's, or all
// of them when the size changed.  The cells point into `inputs`.
std::vector<SheetCell> sheet_cells(const std::vector<Input>& inputs);

// kPairColumns when every input is a patch, else kTileColumns.
int default_columns(const std::vector<Input>& inputs);

// The palette of the first input that brought one, else the grey ramp.
Palette sheet_palette(const std::vector<Input>& inputs);

bool fits(const SheetLayout& layout);

// The scale the sheet takes without --scale.
int default_scale(const std::vector<SheetCell>& cells, int columns);

}  // namespace tileview
