/*
 * Turns a screen number into what is drawn: a palette, a tile set and a list of placed tiles in
 * `level.assets`. Numbers from 100 up become a secret room while `in_secret` is set and a cave
 * otherwise; lower ones are surface screens. Binding runs the simulation's part first, because the
 * drawing part reads the state. Cave tiles are placed here from level 3's layouts or the cave's
 * width, surface tiles come from `build_screen_tiles`, and a secret room's tiles arrive separately
 * through `show_secret_tiles`. The enhanced water step shifts tiles already in the list, so it
 * belongs after a binding.
 */
#include "presentation/level/screen_binding.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/game_tables.h"
#include "core/rng.h"
#include "presentation/render/screen_tiles.h"

namespace quorlix::presentation {

const Palette16 kSecretPalette = {{{0, 0, 0},
                                   {108, 216, 216},
                                   {108, 180, 216},
                                   {72, 144, 216},
                                   {72, 180, 252},
                                   {108, 144, 252},
                                   {0, 216, 216},
                                   {0, 0, 0},
                                   {0, 108, 144},
                                   {0, 144, 180},
                                   {0, 0, 0},
                                   {36, 108, 108},
                                   {72, 144, 144},
                                   {108, 180, 180},
                                   {144, 216, 216},
                                   {108, 252, 252}}};

const Palette16 kCavePaletteL1 = {{{0, 0, 0},
                                   {162, 97, 65},
                                   {130, 65, 32},
                                   {97, 32, 0},
                                   {0, 0, 0},
                                   {162, 0, 32},
                                   {227, 195, 32},
                                   {0, 0, 0},
                                   {0, 130, 65},
                                   {32, 162, 97},
                                   {0, 0, 0},
                                   {32, 32, 32},
                                   {65, 65, 65},
                                   {97, 97, 97},
                                   {130, 130, 130},
                                   {195, 195, 195}}};

const Palette16 kCavePaletteL3 = {{{0, 0, 0},
                                   {162, 97, 65},
                                   {130, 65, 32},
                                   {97, 32, 0},
                                   {32, 32, 0},
                                   {162, 0, 32},
                                   {227, 195, 32},
                                   {65, 32, 0},
                                   {97, 65, 32},
                                   {130, 97, 65},
                                   {0, 0, 0},
                                   {65, 65, 65},
                                   {97, 97, 97},
                                   {162, 130, 97},
                                   {162, 162, 162},
                                   {227, 227, 227}}};

const Palette16 kCavePaletteL5 = {{{0, 0, 0},
                                   {162, 97, 65},
                                   {130, 65, 32},
                                   {97, 32, 0},
                                   {32, 32, 97},
                                   {162, 0, 32},
                                   {227, 162, 32},
                                   {65, 65, 130},
                                   {97, 97, 162},
                                   {32, 65, 130},
                                   {0, 0, 0},
                                   {32, 32, 32},
                                   {97, 97, 97},
                                   {130, 130, 195},
                                   {162, 162, 195},
                                   {227, 227, 227}}};

const Palette16 kCavePaletteL7 = {{{0, 0, 0},
                                   {162, 97, 65},
                                   {130, 65, 32},
                                   {97, 32, 0},
                                   {0, 0, 0},
                                   {97, 0, 32},
                                   {227, 195, 32},
                                   {0, 0, 0},
                                   {32, 32, 65},
                                   {65, 0, 65},
                                   {0, 0, 0},
                                   {65, 65, 65},
                                   {97, 97, 97},
                                   {97, 0, 65},
                                   {130, 130, 130},
                                   {195, 195, 195}}};

const Palette16 kL3Palette = {{{0, 0, 0},
                               {227, 162, 130},
                               {162, 97, 65},
                               {130, 65, 32},
                               {97, 65, 32},
                               {162, 0, 32},
                               {227, 195, 32},
                               {130, 97, 65},
                               {0, 97, 65},
                               {32, 130, 97},
                               {0, 0, 0},
                               {65, 65, 65},
                               {97, 97, 97},
                               {162, 130, 97},
                               {195, 162, 130},
                               {227, 227, 227}}};

namespace {

using TileList = std::vector<LevelRenderAssets::TileDraw>;

// Copies a fixed palette into the vector form `assets.palette` holds, so a bound screen never
// refers to the constants themselves.
std::vector<formats::Rgb> to_list(const Palette16& palette) {
    return {palette.begin(), palette.end()};
}

// The bound screen's tile set on surface screens: the level's tiles, on
// level 3 followed by the cave sheet's.
std::vector<formats::Sprite> surface_tile_set(const Loaded& level) {
    // Works on a copy, so the appended cave sheet does not grow the level's own set.
    // `tile_context` passes the size of that own set, which is the index where the cave sheet
    // begins.
    std::vector<formats::Sprite> set = level.tile_sprites;
    // Quirk: level 3's tree shaft, a surface screen, draws its trunk from the cave sheet.
    if (level.def.level == 3)
        set.insert(set.end(), level.l3_cave_sprites.begin(), level.l3_cave_sprites.end());
    return set;
}

// Cave sizes are read only through the table's own bounds check.
std::optional<std::int32_t> cave_size_of(const Loaded& level, std::int64_t cave) {
    // The range is tested in 64 bits before the cast, so only 0 to `kCaveCount` - 1 is ever
    // narrowed. Callers also subtract 100 from the screen number in 64 bits.
    if (cave < 0 || cave >= core::kCaveCount) return std::nullopt;
    return level.state().tables.cave_size(static_cast<std::int32_t>(cave));
}

// Leaves the tile list and `base_tile_count` as they were, unlike the cave binding;
// `show_secret_tiles` replaces both.
void bind_secret_room(Loaded& level) {
    auto& assets = level.assets;
    assets.show_background = false;
    // Entry 4 of `kSecretPalette` is (72, 180, 252). `bind_screen_assets` sets the value back to
    // -1 for the next cave or surface screen.
    assets.fill_colour = 4;
    assets.palette = to_list(kSecretPalette);
    assets.tile_sprites = level.tile_sprites;
    // The first secret room of a load seeds the bubbles when its entities are bound.
}

// Relies on `bind_cave` having emptied the tile list, since it only appends. The level's tiles
// come first in the set and the cave sheet after them, the same order as on level 3's surface
// screens.
void bind_level3_cave(Loaded& level, int screen) {
    auto& assets = level.assets;
    assets.tile_sprites = level.tile_sprites;
    assets.tile_sprites.insert(assets.tile_sprites.end(), level.l3_cave_sprites.begin(),
                               level.l3_cave_sprites.end());
    // The two layouts alternate by parity: screen 101 takes the first, screen 102 the second.
    const auto& layout = screen % 2 != 0 ? level.l3_caves.first : level.l3_caves.second;
    // Counted after the cave sheet was appended, so the decoration check below covers the joined
    // set.
    const auto tile_count = static_cast<std::int64_t>(assets.tile_sprites.size());
    for (const auto& r : layout) {
        const std::int64_t id = r.tile;
        // Ids from 30 up are moved by 3: id 30 draws sprite 33. An id whose sprite would lie past
        // the joined set is left out.
        if (id >= 30) {
            // Decoration from the cave sheet: drawn, never solid.
            if (id + 3 < tile_count) assets.tiles.push_back({static_cast<int>(id + 3), r.x, r.y});
            continue;
        }
        // Ids below 30 count from 1 while sprite indices count from 0, so id 29 draws sprite 28.
        assets.tiles.push_back({static_cast<int>(id - 1), r.x, r.y});
    }
}

void bind_level7_cave(Loaded& level, int screen) {
    auto& assets = level.assets;
    assets.tile_sprites = level.tile_sprites;
    // The highest sprite used below is 31, so a shorter set leaves the cave without tiles.
    if (assets.tile_sprites.size() < 32) return;
    const auto size = cave_size_of(level, static_cast<std::int64_t>(screen) - 100);
    std::int64_t x = -16;
    if (size) {
        const std::int64_t w = *size;
        // The same bound as the loop's first test: -16 <= w - 32 holds from w = 16 on. A narrower
        // cave, or one without a known size, gets only the closing tile at x = -16.
        if (w >= 16) {
            // Places a pair of tiles every 64 pixels. For w = 320 the pairs start at x = -16, 48,
            // 112, 176 and 240; the loop ends at 304, where the closing tile goes.
            while (x <= w - 32) {
                assets.tiles.push_back({29, static_cast<int>(x), 87});
                assets.tiles.push_back({31, static_cast<int>(x + 16), 50});
                x += 64;
            }
        }
    }
    assets.tiles.push_back({30, static_cast<int>(x), 87});
}

void bind_plain_cave(Loaded& level, int screen) {
    auto& assets = level.assets;
    // Replaces the set instead of extending it, so sprites 0 and 1 below are the first two of the
    // cave sheet.
    assets.tile_sprites = level.cave_sprites;
    if (assets.tile_sprites.size() < 2) return;
    // An unknown cave counts as width 0, which still gives one wall tile at x = -32 and the
    // closing tile at 32. Level 7 places no wall tiles in that case.
    const std::int64_t w = cave_size_of(level, static_cast<std::int64_t>(screen) - 100).value_or(0);
    std::int64_t x = -32;
    if (w >= -31) {
        // For w = 320 the wall tiles stand at x = -32, 32, 96, 160, 224 and 288, and the closing
        // tile at 352. The test before the loop agrees with its first step, as -32 < w means w >=
        // -31.
        while (x < w) {
            assets.tiles.push_back({1, static_cast<int>(x), 50});
            x += 64;
        }
    }
    assets.tiles.push_back({0, static_cast<int>(x), 50});
}

void bind_cave(Loaded& level, int screen) {
    auto& assets = level.assets;
    assets.show_background = false;
    assets.palette = to_list(cave_palette(level.def.level));
    // The level-specific builders only append, so the previous screen's tiles must go first. None
    // of a cave's tiles counts as a prefix, hence the 0 below.
    assets.tiles.clear();
    assets.base_tile_count = 0;
    // Quirk: each level builds its caves its own way: level 3 from the two layouts in the executable,
    // level 7 from wall tiles as wide as the cave, levels 1 and 5 from the cave sheet.
    if (level.def.level == 3) {
        bind_level3_cave(level, screen);
        return;
    }
    // The tiles follow the screen number (the floor the simulation's cave number).
    if (level.def.level == 7) {
        bind_level7_cave(level, screen);
    } else {
        bind_plain_cave(level, screen);
    }
}

ScreenTileContext tile_context(const Loaded& level) {
    return ScreenTileContext{level.def.level,
                             level.assets.vector_hud_tiles,
                             level.def.show_background,
                             level.water_y,
                             static_cast<int>(level.tile_sprites.size()),
                             level.tiles,
                             level.assets.tile_sprites};
}

void bind_surface_screen(Loaded& level, int screen) {
    auto& assets = level.assets;
    assets.show_background = level.def.show_background;
    assets.palette = surface_palette(level, screen);
    // Has to be stored before the tiles are built: `tile_context` hands `assets.tile_sprites` to
    // the builder, which would otherwise get the previous screen's set.
    assets.tile_sprites = surface_tile_set(level);
    assets.base_tile_count = build_screen_tiles(tile_context(level), screen, assets.tiles);
}

}  // namespace

// Returns a reference to a constant that lives as long as the program; `bind_cave` copies it
// before storing it.
const Palette16& cave_palette(int level) {
    switch (level) {
        case 3:
            return kCavePaletteL3;
        case 5:
            return kCavePaletteL5;
        case 7:
            return kCavePaletteL7;
        default:
            return kCavePaletteL1;
    }
}

std::vector<formats::Rgb> surface_palette(const Loaded& level, int screen) {
    // Quirk: level 3 has fixed palettes instead of its picture's: inside the tree shaft (screens 10
    // and 11) the cave one.
    if (level.def.level == 3) return to_list(screen == 10 || screen == 11 ? kCavePaletteL3 : kL3Palette);
    // Read from the picture, not from `assets.palette`, which a cave or secret room overwrites.
    // That is how the surface colours come back after leaving one.
    return level.assets.background.palette;
}

systems::LevelGeometry level_geometry(const Loaded& level) {
    systems::LevelGeometry g;
    g.level = level.def.level;
    g.shapes = level.shapes;
    g.screens = level.tiles.screens;
    // Points into `level`, so the geometry must not be used after the level is gone.
    g.l3_caves = &level.l3_caves;
    return g;
}

void bind_screen(Loaded& level, int screen) {
    // Goes first: `bind_screen_assets` tells a cave from a secret room by the simulation's state.
    level.run.bind_screen(screen, level_geometry(level));
    bind_screen_assets(level, screen);
}

void bind_screen_assets(Loaded& level, int screen) {
    // The secret flag counts only from screen 100 up; a lower number is bound as a surface screen
    // even while the flag is set.
    if (screen >= 100 && level.state().in_secret != 0) {
        bind_secret_room(level);
    } else {
        level.assets.fill_colour = -1;
        if (screen >= 100) {
            bind_cave(level, screen);
        } else {
            bind_surface_screen(level, screen);
        }
    }
}

// The sprite numbers index the tile set that is bound, so the secret room's binding has to come
// before this.
void show_secret_tiles(Loaded& level, const std::vector<systems::TilePlace>& tiles) {
    auto& shown = level.assets.tiles;
    shown.clear();
    level.assets.base_tile_count = 0;  // the room's list has no prefix
    for (const auto& t : tiles) shown.push_back({t.sprite, t.x, t.y});
}

// Meant to run once on a freshly built tile list. On a second run the shift would be 0, yet sprite
// 3 would still move by another -5.
int setup_enhanced_glider_water(Loaded& level, bool enhanced, int internal_level) {
    // Quirk: level 5's water (screens 9 to 18) lies at uneven heights; the enhanced look lines it up
    // with screen 9's.
    if (!enhanced || internal_level != 5) return level.water_y;
    if (level.tiles.screens.size() > 9) {
        // Takes the largest y of tile 7 in screen 9's own definition, so the line is the same
        // whichever screen is bound. It stays -1 when screen 9 has no such tile; with fewer than
        // ten screens the level keeps its former value.
        int water = -1;
        for (const auto& p : level.tiles.screens[9].tiles) {
            if (p.tile == 7) water = std::max(water, p.y);
        }
        level.water_y = water;
    }
    const int screen = level.state().screen;
    if (level.water_y < 0 || screen < 9 || screen > 18) return level.water_y;
    auto& tiles = level.assets.tiles;
    // The smallest y of sprite 7 on the bound screen. Without any water tile there is nothing to
    // align to, and the list stays as it is.
    std::optional<int> top;
    for (const auto& t : tiles) {
        if (t.sprite == 7) top = top ? std::min(*top, t.y) : t.y;
    }
    if (!top) return level.water_y;
    // With the line at 150 and the smallest y at 140 the shift is 10: sprite 16 at y 130 moves to
    // 140, sprite 3 at 130 to 135. Sprite 7 goes straight to 150, which also levels water tiles
    // that lay at different heights.
    const int shift = level.water_y - *top;
    for (auto& t : tiles) {
        if (t.sprite == 16 || t.sprite == 17 || t.sprite == 18) {
            t.y += shift;
        } else if (t.sprite == 3) {
            t.y += shift - 5;
        } else if (t.sprite == 7) {
            t.y = level.water_y;
        }
    }
    return level.water_y;
}

}  // namespace quorlix::presentation
