// A secret room's tile list, drawn anew every tick the player spends in one:
// the floor and, unless the room's bubbles are shown instead, sparkles at
// places the game's random generator picks.
#pragma once

#include <cstdint>
#include <vector>

namespace quorlix::systems {

// One tile to draw: an index into the bound screen's tile set and its place.
struct TilePlace {
    int sprite = -1;
    int x = 0;
    int y = 0;

    bool operator==(const TilePlace&) const = default;
};

// Sparkles (when asked for) and the floor. Always advances `rng` 627 times.
std::vector<TilePlace> secret_room_tiles(std::uint32_t& rng, bool sparkles);

}  // namespace quorlix::systems
