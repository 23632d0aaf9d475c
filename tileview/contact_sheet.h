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

// The largest sheet drawn: libpng's own limit on a side, and 256 million
// pixels (768 MB of image) in all.
inline constexpr int64_t kMaxSheetSide = 1000000;
inline constexpr int64_t kMaxSheetPixels = int64_t{1} << 28;

// Every slot of each ART file (those of a group file in directory order),
// slot by slot, labelled with its tile number; of a patch, only the slots it
// holds whole, each as a pair: the group file's copy, then the rebuilt slot.
// The cells point into `inputs`.
std::vector<SheetCell> sheet_cells(const std::vector<Input>& inputs);

// kPairColumns when every input is a patch, else kTileColumns.
int default_columns(const std::vector<Input>& inputs);

// The palette of the first input that brought one, else the grey ramp.
Palette sheet_palette(const std::vector<Input>& inputs);

bool fits(const SheetLayout& layout);

}  // namespace tileview
