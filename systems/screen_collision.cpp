#include "systems/screen_collision.h"

#include <algorithm>

#include "core/game_tables.h"
#include "systems/level_run.h"

namespace quorlix::systems {

namespace {

core::CollisionBitmap secret_room_collision() {
    core::CollisionBitmap bitmap{};
    for (int x = 0; x < core::kScreenWidth; ++x) core::set_solid(bitmap, x, 168);
    return bitmap;
}

core::CollisionBitmap level3_cave_collision(const LevelGeometry& g, std::int32_t screen) {
    core::CollisionBitmap bitmap{};
    if (g.l3_caves == nullptr) return bitmap;
    const auto& layout = screen % 2 != 0 ? g.l3_caves->first : g.l3_caves->second;
    const auto shape_count = static_cast<std::int64_t>(g.shapes.size());
    for (const auto& r : layout) {
        const std::int64_t id = r.tile;
        // Tiles from 30 on are the cave sheet's decoration: drawn, never solid.
        if (id >= 30) continue;
        if (id > 0 && id <= shape_count)
            stamp_shape(bitmap, g.shapes[static_cast<std::size_t>(id - 1)], r.x, r.y);
    }
    return bitmap;
}

// Level 3 collides with the tiles it draws; scenery it never draws has no
// collision (-1).
int collision_tile(std::int32_t level, int tile) {
    return level == 3 ? l3_tile(tile).value_or(-1) : tile;
}

core::CollisionBitmap surface_collision(const LevelGeometry& g, std::int32_t screen) {
    core::CollisionBitmap bitmap{};
    // Quirk: level 7's bridge (screens 10 to 12) stands on shape 29 stamped by the game, not on the table.
    if (g.level == 7 && screen >= 10 && screen <= 12 && g.shapes.size() >= 30) {
        for (int x = 0; x <= 320; x += 64) stamp_shape(bitmap, g.shapes[29], x, 79);
    }
    // Quirk: level 1's screen 11 collides as screen 10, whose tiles it also shows.
    const std::int32_t source = (g.level == 1 && screen == 11) ? 10 : screen;
    if (source < 0 || static_cast<std::size_t>(source) >= g.screens.size()) return bitmap;
    for (const auto& p : g.screens[static_cast<std::size_t>(source)].tiles) {
        const int tile = collision_tile(g.level, p.tile);
        if (tile < 0 || static_cast<std::size_t>(tile) >= g.shapes.size()) continue;
        stamp_shape(bitmap, g.shapes[static_cast<std::size_t>(tile)], p.x, p.y);
    }
    return bitmap;
}

}  // namespace

std::optional<int> l3_tile(int tile) {
    switch (tile) {
        case 28:
            return std::nullopt;
        case 4:
            return 28;
        case 19:
            return 31;
        case 29:
            return 30;
        default:
            return tile;
    }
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

core::CollisionBitmap screen_collision(const LevelGeometry& geometry, std::int32_t screen, bool in_secret,
                                       std::int32_t cave_id, const core::GameTables& tables) {
    if (geometry.fixed != nullptr) {
        const auto it = geometry.fixed->find(screen_store_key(screen, in_secret));
        return it == geometry.fixed->end() ? core::CollisionBitmap{} : it->second;
    }
    if (screen >= 100 && in_secret) return secret_room_collision();
    if (screen < 100) return surface_collision(geometry, screen);
    // Quirk: each level builds its caves its own way: level 3 from the two layouts in the executable,
    // the others a floor line as wide as the cave.
    if (geometry.level == 3) return level3_cave_collision(geometry, screen);
    core::CollisionBitmap bitmap{};
    // The floor follows the simulation's cave number, not the screen number.
    if (const auto size = tables.cave_size(cave_id)) stamp_floor_line(bitmap, *size);
    return bitmap;
}

}  // namespace quorlix::systems
