// What the fight's run does to the fight after each drawn tick: the level-2 jaw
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

// The step of the fight of the given kind (2, 4 or 6; any other kind does
// nothing and is not won), with the level-4 and level-6 energies from before
// the fight's step, as the boss loop hands them over.
BossPostRender boss_post_render_step(int kind, core::L2BossState& l2, const core::L4BossState& l4,
                                     core::L6BossState& l6, std::int32_t l4_energy_before,
                                     std::int32_t l6_energy_before);

}  // namespace quorlix::systems
