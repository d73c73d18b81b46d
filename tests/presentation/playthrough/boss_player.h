// A scripted player that wins the synthetic folder's boss fights. Level 2
// has a rule of its own (walk up to the boss, swing when a swing lands, turn
// to knock away the creatures that come close); on levels 4 and 6 the player
// looks ahead: each tick it plays short plans of held inputs on a copy of the
// fight with the boss rules and takes the first input of the best one, a plan
// being better the more it drains the boss without losing a life.
//
// The look-ahead restores the game's random generator after each plan, so
// the fight itself draws exactly what it would without it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/boss_state.h"
#include "core/rng.h"
#include "systems/boss_harness.h"

namespace quorlix::presentation::testing {

class BossPlayer {
public:
    explicit BossPlayer(int kind) : kind_(kind) {}

    core::BossInputs next(const core::BossPlayerState& p, const core::L2BossState& l2,
                          const core::L4BossState& l4, const core::L6BossState& l6) {
        if (kind_ == 2) return level_two_move(p, l2);
        systems::BossHarness h = systems::make_boss_harness(kind_, p.lives, p.score);
        h.fight().player = p;
        h.fight().l4 = l4;
        h.fight().l6 = l6;
        return look_ahead(h);
    }

private:
    static constexpr int kPlanSteps = 8;  // inputs per plan, each held for kHold ticks
    static constexpr int kHold = 5;
    static constexpr int kPlans = 48;
    static constexpr std::array<core::BossInputs, 9> kChoices{{{0, 0, 0, 0},
                                                               {1, 0, 0, 0},
                                                               {0, 1, 0, 0},
                                                               {0, 0, 1, 0},
                                                               {0, 0, 0, 1},
                                                               {1, 0, 1, 0},
                                                               {0, 1, 1, 0},
                                                               {1, 0, 0, 1},
                                                               {0, 1, 0, 1}}};
    using Plan = std::array<std::uint8_t, kPlanSteps>;

    static core::BossInputs level_two_move(const core::BossPlayerState& p, const core::L2BossState& l2) {
        core::BossInputs in{};
        if (p.lives < 0 || p.descent > 0) return in;
        if (p.death_phase > 0) {
            in.attack = 1;  // the soul rise ends at once
            return in;
        }
        if (p.jump_step != 0 || p.y != core::kBossFloorY) return in;
        const bool can_swing = p.attack_phase == 0;
        for (const core::L2Runner& r : l2.runners) {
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

    std::int32_t energy(const systems::BossHarness& h) const {
        return kind_ == 4 ? h.fight().l4.energy : h.fight().l6.energy;
    }

    // Where a swing can land from, for plans that land none.
    double closeness(const systems::BossHarness& h) const {
        const core::BossPlayerState& p = h.fight().player;
        if (kind_ == 4) {
            const std::int32_t target =
                h.fight().l4.dir_left != 0 ? h.fight().l4.boss_x + 117 : h.fight().l4.boss_x - 94;
            return -std::abs(p.x - target);
        }
        // Level 6: the springboard at x 100-124 throws the player up to the boss's head.
        if (p.y < 100) return 200.0 - p.y + (p.x >= 183 ? 100.0 : 0.0);
        return -std::abs(p.x - 112);
    }

    double score(const systems::BossHarness& start, const Plan& plan) const {
        systems::BossHarness h = start;
        double value = 0.0;
        int t = 0;
        for (std::uint8_t choice : plan) {
            for (int k = 0; k < kHold; ++k, ++t) {
                const systems::BossHarnessTick report = systems::boss_harness_tick(h, kChoices[choice]);
                if (report.won) {
                    return 1e9 - t;
                }
                if (h.fight().player.death_phase > 0 || h.fight().player.lives < start.fight().player.lives) {
                    return -1e9 + t + 1000.0 * (energy(start) - energy(h));
                }
            }
        }
        value = 1000.0 * (energy(start) - energy(h)) + closeness(h);
        return value;
    }

    core::BossInputs look_ahead(const systems::BossHarness& h) {
        const core::BossPlayerState& p = h.fight().player;
        if (p.descent > 0) return {};
        if (p.death_phase > 0) return {0, 0, 0, 1};
        // Yesterday's best plan, one step on, competes with fresh random ones.
        if (--held_ <= 0) {
            Plan shifted{};
            for (int i = 0; i + 1 < kPlanSteps; ++i) shifted[i] = best_[i + 1];
            shifted[kPlanSteps - 1] = 0;
            best_ = shifted;
            held_ = kHold;
        }
        double best_value = score(h, best_);
        std::uniform_int_distribution<int> pick(0, static_cast<int>(kChoices.size()) - 1);
        for (int n = 0; n < kPlans; ++n) {
            Plan plan{};
            for (auto& c : plan) c = static_cast<std::uint8_t>(pick(random_));
            const double value = score(h, plan);
            if (value > best_value) {
                best_value = value;
                best_ = plan;
                held_ = kHold;
            }
        }
        return kChoices[best_[0]];
    }

    int kind_;
    Plan best_{};
    int held_ = 0;
    std::mt19937 random_{2024};
};

}  // namespace quorlix::presentation::testing
