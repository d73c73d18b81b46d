// A surface screen's tile list: the placements of the executable's tile
// table plus the tiles each level draws beside them and the fill-ins of the
// Enhanced look; and the tile-pattern operations on such lists (columns
// continued past the top edge, rows bridged across the seam between two
// neighbouring screens, tiles that overhang a screen edge).
#pragma once

#include <optional>
#include <vector>

#include "formats/mat.h"
#include "prepare/exe_tiles.h"
#include "presentation/render/level_render_assets.h"
#include "systems/screen_collision.h"

namespace quorlix::presentation {

using TileDraw = LevelRenderAssets::TileDraw;

struct ScreenTileContext {
    int level = 0;              // the surface level: 1, 3, 5 or 7
    bool enhanced = false;      // shown in the Enhanced HD look
    bool mirrored_top = false;  // the picture's top rows are refilled by mirroring (levels 1 and 5)
    int water_line = -1;        // y the water tiles of screens 9-18 move to; negative for none
    int base_tile_count = 0;    // sprites of the level's own tile sheet; appended sheets start here
    const prepare::LevelTiles& level_tiles;
    const std::vector<formats::Sprite>& tile_sprites;  // including appended sheets
};

// Clears `out`, fills it with the screen's tiles in draw order and returns
// the number of leading tiles that are not the level's own placements (the
// synthetic prefix).
int build_screen_tiles(const ScreenTileContext& ctx, int screen, std::vector<TileDraw>& out);

// Level 3 draws some placed tiles from other places of its sheet, and
// collides with the same numbers.
using systems::l3_tile;

namespace tile_patterns {

// Appends, for every column whose top tile starts at y 1 to `max_depth`, the
// two-tile pattern below it repeated upward until it passes the top edge.
void extend_columns_to_top(std::vector<TileDraw>& tiles, const std::vector<formats::Sprite>& sprites,
                           int max_depth);

// The tiles that carry the left screen's short tile rows across the seam to
// the right screen, in the left screen's coordinates (the right screen's
// tiles count as shifted 320 pixels right). Each list's prefix is skipped.
std::vector<TileDraw> seam_row_bridges(const std::vector<TileDraw>& left, int left_prefix,
                                       const std::vector<TileDraw>& right, int right_prefix,
                                       const std::vector<formats::Sprite>& sprites);

// Copies of the tiles that cross the screen's left edge, or its right edge.
std::vector<TileDraw> seam_straddling_tiles(const std::vector<TileDraw>& tiles,
                                            const std::vector<formats::Sprite>& sprites, bool right_edge);

}  // namespace tile_patterns

}  // namespace quorlix::presentation
