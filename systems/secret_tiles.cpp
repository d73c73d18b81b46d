/*
 * Makes 209 passes of three draws each, even without sparkles, so the generator ends in the same
 * state either way; the first seven passes also lay the floor.
 */
#include "systems/secret_tiles.h"

#include "core/rng.h"

namespace quorlix::systems {

std::vector<TilePlace> secret_room_tiles(std::uint32_t& rng, bool sparkles) {
    std::vector<TilePlace> tiles;
    for (int i = 0; i <= 9984; i += 48) {
        const int v1 = core::rng_draw(rng);  // its low bit is bit 16 of the state
        const int v2 = core::rng_draw(rng);
        const int v3 = core::rng_draw(rng);
        if (sparkles) tiles.push_back({17 + (v1 & 1), v3 % 320, v2 % 134 + 10});
        if (i <= 319) tiles.push_back({1, i, 168});
    }
    return tiles;
}

}  // namespace quorlix::systems
