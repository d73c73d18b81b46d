#include "presentation/level/screen_binding.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "core/game_tables.h"
#include "core/rng.h"
#include "presentation/render/screen_tiles.h"
#include "systems/table_index.h"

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

std::vector<formats::Rgb> to_list(const Palette16& palette) {
    return {palette.begin(), palette.end()};
}

// The bound screen's tile set on surface screens: the level's tiles, on
// level 3 followed by the cave sheet's.
std::vector<formats::Sprite> surface_tile_set(const Loaded& level) {
    std::vector<formats::Sprite> set = level.tile_sprites;
    // Quirk: level 3's tree shaft, a surface screen, draws its trunk from the cave sheet.
    if (level.def.level == 3)
        set.insert(set.end(), level.l3_cave_sprites.begin(), level.l3_cave_sprites.end());
    return set;
}

// Cave sizes are read only through the table's own bounds check.
std::optional<std::int32_t> cave_size_of(std::int64_t cave) {
    if (cave < 0 || cave >= core::kCaveCount) return std::nullopt;
    return core::cave_size(static_cast<std::int32_t>(cave));
}

void bind_secret_room(Loaded& level) {
    auto& state = level.state();
    auto& assets = level.assets;
    state.collision.fill(0);
    for (int x = 0; x < core::kScreenWidth; ++x) core::set_solid(state.collision, x, 168);
    assets.show_background = false;
    assets.fill_colour = 4;
    assets.palette = to_list(kSecretPalette);
    assets.tile_sprites = level.tile_sprites;
    // The first secret room of a load seeds the bubbles when its entities are bound.
}

void bind_level3_cave(Loaded& level, int screen) {
    auto& state = level.state();
    auto& assets = level.assets;
    assets.tile_sprites = level.tile_sprites;
    assets.tile_sprites.insert(assets.tile_sprites.end(), level.l3_cave_sprites.begin(),
                               level.l3_cave_sprites.end());
    state.collision.fill(0);
    const auto& layout = screen % 2 != 0 ? level.l3_caves.first : level.l3_caves.second;
    const auto tile_count = static_cast<std::int64_t>(assets.tile_sprites.size());
    const auto shape_count = static_cast<std::int64_t>(level.shapes.size());
    for (const auto& r : layout) {
        const std::int64_t id = r.tile;
        if (id >= 30) {
            // Decoration from the cave sheet: drawn, never solid.
            if (id + 3 < tile_count) assets.tiles.push_back({static_cast<int>(id + 3), r.x, r.y});
            continue;
        }
        if (id > 0 && id <= shape_count) {
            stamp_shape(state.collision, level.shapes[static_cast<std::size_t>(id - 1)], r.x, r.y);
        }
        assets.tiles.push_back({static_cast<int>(id - 1), r.x, r.y});
    }
}

void bind_level7_cave(Loaded& level, int screen) {
    auto& assets = level.assets;
    assets.tile_sprites = level.tile_sprites;
    if (assets.tile_sprites.size() < 32) return;
    const auto size = cave_size_of(static_cast<std::int64_t>(screen) - 100);
    std::int64_t x = -16;
    if (size) {
        const std::int64_t w = *size;
        if (w >= 16) {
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
    assets.tile_sprites = level.cave_sprites;
    if (assets.tile_sprites.size() < 2) return;
    const std::int64_t w = cave_size_of(static_cast<std::int64_t>(screen) - 100).value_or(0);
    std::int64_t x = -32;
    if (w >= -31) {
        while (x < w) {
            assets.tiles.push_back({1, static_cast<int>(x), 50});
            x += 64;
        }
    }
    assets.tiles.push_back({0, static_cast<int>(x), 50});
}

void bind_cave(Loaded& level, int screen) {
    auto& state = level.state();
    auto& assets = level.assets;
    assets.show_background = false;
    assets.palette = to_list(cave_palette(level.def.level));
    assets.tiles.clear();
    assets.base_tile_count = 0;
    // Quirk: each level builds its caves its own way: level 3 from the two layouts in the executable,
    // level 7 from wall tiles as wide as the cave, levels 1 and 5 from the cave sheet.
    if (level.def.level == 3) {
        bind_level3_cave(level, screen);
        return;
    }
    // The floor follows the simulation's cave number, the tiles the screen number.
    state.collision.fill(0);
    if (const auto size = cave_size_of(state.cave_id)) stamp_floor_line(state.collision, *size);
    if (level.def.level == 7) {
        bind_level7_cave(level, screen);
    } else {
        bind_plain_cave(level, screen);
    }
}

// Level 3 collides with the tiles it draws; scenery it never draws has no
// collision (-1).
int collision_tile(int level, int tile) {
    return level == 3 ? l3_tile(tile).value_or(-1) : tile;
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
    auto& state = level.state();
    auto& assets = level.assets;
    const int lv = level.def.level;
    assets.show_background = level.def.show_background;
    assets.palette = surface_palette(level, screen);
    assets.tile_sprites = surface_tile_set(level);

    state.collision.fill(0);
    // Quirk: level 7's bridge (screens 10 to 12) stands on shape 29 stamped by the game, not on the table.
    if (lv == 7 && screen >= 10 && screen <= 12 && level.shapes.size() >= 30) {
        for (int x = 0; x <= 320; x += 64) stamp_shape(state.collision, level.shapes[29], x, 79);
    }
    // Quirk: level 1's screen 11 collides as screen 10, whose tiles it also shows.
    const int source = (lv == 1 && screen == 11) ? 10 : screen;
    if (source >= 0 && static_cast<std::size_t>(source) < level.tiles.screens.size()) {
        for (const auto& p : level.tiles.screens[static_cast<std::size_t>(source)].tiles) {
            const int tile = collision_tile(lv, p.tile);
            if (tile < 0 || static_cast<std::size_t>(tile) >= level.shapes.size()) continue;
            stamp_shape(state.collision, level.shapes[static_cast<std::size_t>(tile)], p.x, p.y);
        }
    }
    assets.base_tile_count = build_screen_tiles(tile_context(level), screen, assets.tiles);
}

// The monsters whose drawn sprite binding recomputes from their animation
// (the sentry keeps the sprite it has).
bool redraws_on_binding(core::ObjectType type) {
    return core::is_monster_type(type) && type != core::ObjectType::sentry;
}

void refresh_monster_sprite(core::Entity& e, std::int32_t light_cycle) {
    using core::MonsterState;
    const bool alternate_half = light_cycle < 17;
    if (e.state == MonsterState::appearing) {
        e.sprite = e.anim + e.appear_sprite;
    } else if (e.state == MonsterState::walking) {
        const bool alt = alternate_half && e.alt_base_sprite >= 0;
        const auto& frames = alt ? e.alt_walk_frames : e.walk_frames;
        const std::int32_t base = alt ? e.alt_base_sprite : e.base_sprite;
        const std::int32_t frame = frames.empty() ? systems::wrap_index(e.anim, 2)
                                                  : frames[static_cast<std::size_t>(systems::wrap_index(
                                                        e.anim, static_cast<std::int32_t>(frames.size())))];
        e.sprite = frame + base;
    } else if (e.state == MonsterState::knocked_back) {
        e.sprite = (e.alt_hurt_sprite >= 0 && alternate_half) ? e.alt_hurt_sprite : e.hurt_sprite;
    } else if (e.state == MonsterState::stunned) {
        e.sprite = systems::wrap_index(e.hits, 2) + e.dying_sprite;
    }
}

}  // namespace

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
    return level.assets.background.palette;
}

void stamp_shape(core::CollisionBitmap& bitmap, const formats::TileCollision& shape, int x, int y) {
    for (const auto& run : shape.runs) {
        // Quirk: the stored length is an unsigned 16-bit count.
        const std::int64_t length = static_cast<std::uint16_t>(run.length);
        if (length == 0) continue;
        const std::int64_t row = static_cast<std::int64_t>(y) + run.y;
        if (row < 0 || row >= core::kScreenHeight) continue;
        const std::int64_t first = static_cast<std::int64_t>(x) + run.x;
        const std::int64_t from = std::max<std::int64_t>(first, 0);
        const std::int64_t to = std::min<std::int64_t>(first + length, core::kScreenWidth);
        for (std::int64_t px = from; px < to; ++px) {
            core::set_solid(bitmap, static_cast<std::int32_t>(px), static_cast<std::int32_t>(row));
        }
    }
}

void stamp_floor_line(core::CollisionBitmap& bitmap, std::int32_t cave_size) {
    const std::int64_t w = std::min<std::int64_t>(cave_size, 296);
    const std::int64_t end = std::min<std::int64_t>(w + 24, core::kScreenWidth);
    for (std::int64_t x = 0; x < end; ++x) core::set_solid(bitmap, static_cast<std::int32_t>(x), 168);
}

void bind_screen(Loaded& level, int screen) {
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
    bind_store(level, screen);
    level.state().screen = screen;
}

void bind_store(Loaded& level, int screen) {
    level.run.bind_entities(screen);
    auto& state = level.state();
    for (auto& e : state.entities) {
        if (e.active == 0 || e.visible == 0 || !redraws_on_binding(e.type)) continue;
        refresh_monster_sprite(e, state.light_cycle);
    }
}

void refresh_secret_tiles(Loaded& level, bool sparkles) {
    auto& tiles = level.assets.tiles;
    tiles.clear();
    level.assets.base_tile_count = 0;  // the room's list has no prefix
    std::uint32_t& rng = core::global_rng();
    for (int i = 0; i <= 9984; i += 48) {
        const int v1 = core::rng_draw(rng);  // its low bit is bit 16 of the state
        const int v2 = core::rng_draw(rng);
        const int v3 = core::rng_draw(rng);
        if (sparkles) tiles.push_back({17 + (v1 & 1), v3 % 320, v2 % 134 + 10});
        if (i <= 319) tiles.push_back({1, i, 168});
    }
}

int setup_enhanced_glider_water(Loaded& level, bool enhanced, int internal_level) {
    // Quirk: level 5's water (screens 9 to 18) lies at uneven heights; the enhanced look lines it up
    // with screen 9's.
    if (!enhanced || internal_level != 5) return level.water_y;
    if (level.tiles.screens.size() > 9) {
        int water = -1;
        for (const auto& p : level.tiles.screens[9].tiles) {
            if (p.tile == 7) water = std::max(water, p.y);
        }
        level.water_y = water;
    }
    const int screen = level.state().screen;
    if (level.water_y < 0 || screen < 9 || screen > 18) return level.water_y;
    auto& tiles = level.assets.tiles;
    std::optional<int> top;
    for (const auto& t : tiles) {
        if (t.sprite == 7) top = top ? std::min(*top, t.y) : t.y;
    }
    if (!top) return level.water_y;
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
