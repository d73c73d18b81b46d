// A level's drawable data for the bound screen: the background picture, the
// palette every sprite and tile is drawn through, the tile and object sprite
// sheets and the screen's tile list. The level loader and the screen binder
// fill it; rendering only reads it.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/mat.h"
#include "formats/pc1.h"

namespace quorlix::presentation {

struct LevelRenderAssets {
    // One tile to draw, game pixels, the sprite's top-left corner.
    struct TileDraw {
        int sprite = -1;  // index into `tile_sprites`; negative is no tile
        int x = 0;
        int y = 0;

        bool operator==(const TileDraw&) const = default;
    };

    // The level's picture (its own palette, one index byte per pixel); empty
    // when the level has none or the file is missing.
    formats::Pc1Image background;
    // The picture is drawn for the bound screen (cleared in caves and secret rooms).
    bool show_background = false;
    // The bound screen's palette; every sprite and tile is drawn through it.
    std::vector<formats::Rgb> palette;
    std::vector<formats::Sprite> tile_sprites;
    std::vector<formats::Sprite> object_sprites;
    // The bound screen's tiles in draw order (later tiles cover earlier ones).
    std::vector<TileDraw> tiles;
    // 320-pixel RGBA rows drawn over the top of screens without the picture; may be empty.
    std::vector<std::uint8_t> top_strip;
    // Palette index of the flat fill where no picture is drawn; negative fills black.
    int fill_colour = -1;
    // The HUD is vector text over an HD surface (the classic food sign is left out).
    bool vector_hud = false;
    // The same condition, known before loading: the picture's top rows are
    // rebuilt by mirroring the rows below them.
    bool vector_hud_tiles = false;
    // The number of leading entries of `tiles` that are the synthetic prefix
    // (the value `build_screen_tiles` returned); the seam operations skip it
    // and extra tiles are inserted right after it.
    int base_tile_count = 0;
};

}  // namespace quorlix::presentation
