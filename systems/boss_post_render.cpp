/*
 * Works out, once a tick's rules have run, which bar columns vanish and whether the boss is
 * beaten. Levels 4 and 6 lose energy during the step, so their drain comes from comparing with the
 * energy before it; level 2 pays its point here, when the jaw animation ends.
 */
#include "systems/boss_post_render.h"

namespace quorlix::systems {
namespace {

BossPostRender drain_between(std::int32_t energy, std::int32_t energy_before) {
    BossPostRender r;
    // Going from 53 to 50 drains columns 51 to 53. Unchanged or higher energy keeps the default
    // range, which is empty.
    if (energy < energy_before) {
        r.drain_first = energy + 1;
        r.drain_last = energy_before;
    }
    return r;
}

}  // namespace

BossPostRender l2_post_render(core::L2BossState& b) {
    if (b.jaw != 0) {
        const std::int32_t was = b.jaw;
        ++b.jaw;
        // A jaw set to 1 becomes 2 on the first call and closes on the second, which costs the
        // point unless energy is already down to kBossEnergyBeaten.
        if (was >= 2) {
            b.jaw = 0;
            if (b.energy > core::kBossEnergyBeaten) {
                --b.energy;
                b.drain_pending = 1;
            }
        }
    }
    if (b.arm != 0) b.arm = b.arm >= 5 ? 0 : b.arm + 1;

    BossPostRender r;
    if (b.drain_pending != 0) {
        r.drain_first = b.energy;
        r.drain_last = b.energy;
        b.drain_pending = 0;
    }
    r.won = b.won != 0;
    return r;
}

BossPostRender l4_post_render(const core::L4BossState& b, std::int32_t energy_before) {
    BossPostRender r = drain_between(b.energy, energy_before);
    r.won = b.phase >= 100;
    return r;
}

BossPostRender l6_post_render(core::L6BossState& b, std::int32_t energy_before) {
    if (b.stun > 0) --b.stun;
    BossPostRender r = drain_between(b.energy, energy_before);
    r.won = b.won != 0;
    return r;
}

BossPostRender boss_post_render_step(int kind, core::L2BossState& l2, const core::L4BossState& l4,
                                     core::L6BossState& l6, std::int32_t l4_energy_before,
                                     std::int32_t l6_energy_before) {
    switch (kind) {
        case 2:
            return l2_post_render(l2);
        case 4:
            return l4_post_render(l4, l4_energy_before);
        case 6:
            return l6_post_render(l6, l6_energy_before);
        default:
            return {};
    }
}

}  // namespace quorlix::systems
