// What a bound screen collides with: the collision bitmap built from the tile
// shapes of the level's tile table (surface screens), of level 3's two cave
// layouts, the floor line of the other levels' caves and the secret rooms'
// floor; and level 3's map from placed tile numbers to the tiles it draws and
// collides with.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "core/state.h"
#include "formats/dur.h"
#include "prepare/exe_caves.h"
#include "prepare/exe_tiles.h"

namespace quorlix::systems {

// The level's files a screen's collision is built from, as the level load
// read them. A view: the owner keeps the tables.
struct LevelGeometry {
    std::int32_t level = 0;                            // internal level
    std::span<const formats::TileCollision> shapes;    // the level's tile shapes
    std::span<const prepare::TileScreen> screens;      // the level's tile table
    const prepare::L3CaveLayouts* l3_caves = nullptr;  // level 3 only
    // A synthetic level without files (tests, the robustness run): its
    // bitmaps by store key, used in place of the files; a key without one
    // collides with nothing.
    const std::map<std::int32_t, core::CollisionBitmap>* fixed = nullptr;
};

// Level 3 draws some placed tiles from other places of its sheet; nullopt is
// scenery it never draws. Its collision uses the same numbers.
std::optional<int> l3_tile(int tile);

// Sets the solid pixels of tile shape `shape` placed at (x, y); pixels
// outside the screen are left out. Only sets bits.
void stamp_shape(core::CollisionBitmap& bitmap, const formats::TileCollision& shape, int x, int y);
// Row 168 from x 0 to w + 24 (w = the cave size, at most 296).
void stamp_floor_line(core::CollisionBitmap& bitmap, std::int32_t cave_size);

// The collision of `screen` as binding it builds it: a secret room (a screen
// of 100 and above while `in_secret`), a cave (its floor follows the size
// `tables` give the simulation's `cave_id`, level 3's layout the screen
// number) or a surface screen.
core::CollisionBitmap screen_collision(const LevelGeometry& geometry, std::int32_t screen, bool in_secret,
                                       std::int32_t cave_id, const core::GameTables& tables);

}  // namespace quorlix::systems
