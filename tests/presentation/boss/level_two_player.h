// A scripted player that wins the level-2 fight: it walks up to the boss,
// swings at it whenever a swing can land, and turns to knock away every
// creature that comes close. It decides each tick from the fight as the
// headless boss driver steps it, so the inputs it gives replay exactly in
// the boss loop (the same rules, the same random generator from its start).
#pragma once

#include <vector>

#include "core/boss_state.h"
#include "core/rng.h"
#include "systems/boss_harness.h"

namespace quorlix::presentation::test_boss {

inline core::BossInputs level_two_move(const systems::BossHarness& h) {
    const core::BossPlayerState& p = h.fight().player;
    core::BossInputs in{};
    if (p.lives < 0 || p.descent > 0) return in;
    if (p.death_phase > 0) {
        in.attack = 1;  // the soul rise ends at once
        return in;
    }
    if (p.jump_step != 0 || p.y != core::kBossFloorY) return in;
    const bool can_swing = p.attack_phase == 0;
    for (const core::L2Runner& r : h.fight().l2.runners) {
        if (r.state != 1) continue;
        if (r.dir_left == 0 && r.x > p.x - 60 && r.x < p.x) {
            // From behind: a swing facing left lands while it is 9 to 45 pixels away.
            if (can_swing && r.x > p.x - 45 && r.x < p.x - 9) {
                in.left = 1;
                in.attack = 1;
            }
            return in;
        }
        if (r.dir_left != 0 && r.x < p.x + 60 && r.x > p.x) {
            if (can_swing && r.x > p.x + 7 && r.x < p.x + 44) {
                if (p.facing_left != 0) in.right = 1;
                in.attack = 1;
            }
            return in;
        }
    }
    if (p.facing_left != 0 || p.x < 100) {
        in.right = 1;
        return in;
    }
    in.attack = static_cast<std::uint8_t>(can_swing ? 1 : 0);
    return in;
}

// The inputs of a won fight, one per tick (tick 0's included), from the
// generator's first state; empty when the player lost.
inline std::vector<core::BossInputs> level_two_win(std::int32_t lives, int max_ticks = 3000) {
    systems::BossHarness h = systems::make_boss_harness(2, lives, 0);
    std::vector<core::BossInputs> inputs;
    for (int t = 0; t < max_ticks; ++t) {
        const core::BossInputs in = t == 0 ? core::BossInputs{} : level_two_move(h);
        inputs.push_back(in);
        const systems::BossHarnessTick report = systems::boss_harness_tick(h, in);
        if (report.won) return inputs;
        if (h.fight().player.lives < 0) return {};
    }
    return {};
}

}  // namespace quorlix::presentation::test_boss
