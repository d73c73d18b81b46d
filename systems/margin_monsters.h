// The monsters shown walking in the widescreen margins: copies of the
// neighbouring screens' monsters at their posts, which only animate in place
// (they never act on the game). The turn steps them; the widescreen
// presenter places them after each screen change and draws them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/entity.h"
#include "core/state.h"

namespace quorlix::systems {

struct MarginMonsters {
    std::vector<core::Entity> left;
    std::vector<core::Entity> right;

    // One tick of their walk: the next walk frame (the alternate sprites in
    // the first half of the light cycle), the left ones facing right and the
    // right ones mirrored; nothing while the frame is held.
    void step(const core::SystemsState& state);
};

}  // namespace quorlix::systems
