/*
 * Turns the loaded inputs into what a contact sheet needs: cells to draw, a column count, a
 * palette and a size check.
 */
#include "tileview/contact_sheet.h"

#include "platform/text.h"

namespace tileview {

std::vector<SheetCell> sheet_cells(const std::vector<Input>& inputs) {
  std::vector<SheetCell> cells;
  for (const Input& input : inputs) {
    if (input.kind == InputKind::kPatch) {
      const PatchedArt& p = input.patch;
      for (size_t i = 0; i < p.recorded.size(); ++i) {
        if (!p.recorded[i]) continue;
        // The cell holds addresses of tiles inside `inputs`, so `inputs` must stay alive and
        // unmoved while the cells are in use.
        cells.push_back({platform::decimal(p.after.tile_number(i)), {&p.before.tiles[i], &p.after.tiles[i]}});
      }
      continue;
    }
    for (const TileFile& art : input.arts) {
      for (size_t i = 0; i < art.tiles.size(); ++i) {
        cells.push_back({platform::decimal(art.tile_number(i)), {&art.tiles[i]}});
      }
    }
  }
  return cells;
}

int default_columns(const std::vector<Input>& inputs) {
  for (const Input& input : inputs) {
    if (input.kind != InputKind::kPatch) return kTileColumns;
  }
  // Reached with no inputs at all as well as with patches alone.
  return kPairColumns;
}

Palette sheet_palette(const std::vector<Input>& inputs) {
  for (const Input& input : inputs) {
    if (input.palette) return *input.palette;
  }
  return grey_ramp();
}

bool fits(const SheetLayout& layout) {
  // The sides are tested first, so the product is formed only when it is at most 1000000 *
  // 1000000.
  return layout.width <= kMaxSheetSide && layout.height <= kMaxSheetSide &&
         layout.width * layout.height <= kMaxSheetPixels;
}

}  // namespace tileview
