// The monsters shown walking in the widescreen margins: copies of the
// neighbouring screens' monsters at their posts, which only animate in place
// (they never act on the game). The run places them as its screen change
// ends (and when the wide canvas opens) and steps them; the widescreen
// presenter only draws them.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/entity.h"
#include "core/state.h"

namespace quorlix::systems {

// The entity lists of the screens that are not bound, by store key.
using ScreenStore = std::map<std::int32_t, std::vector<core::Entity>>;

// The seam between screens `lower` and `lower + 1` of a level, across which
// the two screens do not continue each other.
bool seam_closed(std::int32_t level, std::int32_t lower);

// The surface levels, whose screens have neighbours and margin fills.
bool wide_platform_level(std::int32_t level);

// The neighbouring screens a screen may show in its margins (-1 for none).
struct ScreenNeighbours {
    int left = -1;
    int right = -1;

    bool operator==(const ScreenNeighbours&) const = default;
};
// Only a surface screen (below 100, outside the secret mode) of a surface
// level has neighbours; `screen_count` is the screens of the level's tile
// table.
ScreenNeighbours neighbour_screens(std::int32_t level, std::int32_t screen, bool in_secret, int screen_count);

// Copies of the monsters stored for `screen`, at their posts: their home,
// shown, on their first walk frame. A dead monster without respawns is left
// out.
std::vector<core::Entity> monsters_at_posts(const ScreenStore& store, std::int32_t screen);

struct MarginMonsters {
    std::vector<core::Entity> left;
    std::vector<core::Entity> right;

    // One tick of their walk: the next walk frame (the alternate sprites in
    // the first half of the light cycle), the left ones facing right and the
    // right ones mirrored; nothing while the frame is held.
    void step(const core::SystemsState& state);

    // The monsters at the posts of the neighbours of the state's screen, from
    // the store as it stands; none without neighbours.
    static MarginMonsters placed(const ScreenStore& store, const core::SystemsState& state, int screen_count);
};

}  // namespace quorlix::systems
