// What the boss loop does to the fight after each drawn tick: the level-2 jaw
// and arm animations with the energy they cost, the level-6 stun countdown,
// which columns of the energy bar to drain, and whether the fight is won.
#pragma once

#include <cstdint>

#include "core/boss_state.h"

namespace quorlix::systems {

struct BossPostRender {
    bool won = false;
    // Energy-bar columns to drain this tick, in rising order; none when first > last.
    std::int32_t drain_first = 0;
    std::int32_t drain_last = -1;

    bool drains() const { return drain_first <= drain_last; }
};

// Level 2: steps `jaw` and `arm`; a jaw that has run its course takes one point
// of energy and its column (the new energy). Won when `won` is set.
BossPostRender l2_post_render(core::L2BossState& b);

// Level 4: drains the columns between `energy` and the energy before the step.
// Won when the ride-off reached phase 100.
BossPostRender l4_post_render(const core::L4BossState& b, std::int32_t energy_before);

// Level 6: counts `stun` down and drains like level 4. Won when `won` is set.
BossPostRender l6_post_render(core::L6BossState& b, std::int32_t energy_before);

}  // namespace quorlix::systems
