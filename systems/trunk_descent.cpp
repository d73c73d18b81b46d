/*
 * Recognises the level-3 descent, draws its digits and adds the trunk, with its tiles swapped, to
 * a collision bitmap.
 */
#include "systems/trunk_descent.h"

#include <algorithm>

namespace quorlix::systems {

bool is_trunk_descent(std::int32_t level, std::int32_t from, std::int32_t to) {
    // Quirk: on level 3 the player leaves screen 17 for 18 riding the trunk down the shaft.
    return level == 3 && from == kTrunkScreen && to == kTrunkScreen + 1;
}

// Applied once per placement: 4 becomes 28, and that 28 is not mapped on to 29.
int trunk_tile(int tile) {
    switch (tile) {
        case 4:
            return 28;
        case 19:
            return 31;
        case 28:
            return 29;
        case 29:
            return 30;
        default:
            return tile;
    }
}

std::array<std::int32_t, 40> roll_descent_digits(core::Rng& rng) {
    std::array<std::int32_t, 40> digits{};
    for (auto& d : digits) d = rng.draw() % 10;
    return digits;
}

void stamp_trunk(core::CollisionBitmap& bitmap, const LevelGeometry& geometry) {
    if (geometry.screens.size() <= static_cast<std::size_t>(kTrunkScreen)) return;
    const auto& placements = geometry.screens[static_cast<std::size_t>(kTrunkScreen)].tiles;
    // A screen with fewer placements stamps only those it has.
    const std::size_t n = std::min(kTrunkTiles, placements.size());
    for (std::size_t i = 0; i < n; ++i) {
        const prepare::TilePlacement& p = placements[i];
        const int t = trunk_tile(p.tile);
        // A tile without a shape is skipped, which keeps the index inside the table and still
        // stamps the rest.
        if (t >= 0 && static_cast<std::size_t>(t) < geometry.shapes.size()) {
            stamp_shape(bitmap, geometry.shapes[static_cast<std::size_t>(t)], p.x, p.y);
        }
    }
}

}  // namespace quorlix::systems
