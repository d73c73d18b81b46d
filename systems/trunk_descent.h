// The game's side of level 3's trunk descent: leaving screen 17 for 18 the
// player rides the trunk (screen 17's first sixteen tiles) down the shaft,
// the landing's smoke follows forty digits drawn from the game's generator,
// and the trunk becomes part of screen 18's collision.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/rng.h"
#include "core/state.h"
#include "systems/screen_collision.h"

namespace quorlix::systems {

inline constexpr std::size_t kTrunkTiles = 16;
inline constexpr std::int32_t kTrunkScreen = 17;

// Whether leaving `from` for `to` rides the trunk down.
bool is_trunk_descent(std::int32_t level, std::int32_t from, std::int32_t to);

// The trunk's placements are drawn, and collide, with the trunk's own tiles.
int trunk_tile(int tile);

// The 40 digits of a descent: successive draws of the game's generator, each mod 10.
std::array<std::int32_t, 40> roll_descent_digits(core::Rng& rng);

// Adds the trunk's shapes to `bitmap` (nothing when the level has fewer than
// eighteen screens).
void stamp_trunk(core::CollisionBitmap& bitmap, const LevelGeometry& geometry);

}  // namespace quorlix::systems
