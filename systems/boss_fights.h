// The per-tick rules of the three boss fights. The fight's run
// (systems/boss_run.h) calls one step per tick with the fight's records,
// then its post-render step (systems/boss_post_render.h); the records' start
// values are in core/boss_state.h.
#pragma once

#include <cstdint>
#include <string>

#include "core/boss_state.h"
#include "core/rng.h"
#include "systems/boss_player.h"
#include "systems/sim_switches.h"

namespace quorlix::systems {

using core::L2BossState;
using core::L2Runner;
using core::L4BossState;
using core::L6BossState;

// The developer's log of the level-2 runners' entries (the switch
// `log_l2_spawn`): while on, each entry counts its side and prints its line
// to standard error. The fight's run owns it, so its counts run on through
// one fight.
struct L2SpawnLog {
    bool on = false;
    std::uint64_t right = 0;
    std::uint64_t left = 0;

    void count(bool from_right);
};

// One tick of the level-2 fight: the stomping boss, its jaw and the runners.
// Draws from `rng`, the run's generator; every runner's entry goes to `log`.
void update_l2_boss_frame(BossPlayerState& p, L2BossState& b, const BossInputs& in, core::Rng& rng,
                          L2SpawnLog& log);

// One tick of the level-4 fight, including the victory ride-off (phase 1 to 100).
void update_l4_boss_frame(BossPlayerState& p, L4BossState& b, const BossInputs& in);

// One tick of the level-6 fight. With slow_punch (the boss loop draws smooth
// sub-frames) each punch frame 16-20 lasts two ticks.
void update_l6_boss_frame(BossPlayerState& p, L6BossState& b, const BossInputs& in, bool slow_punch);

// The spawn log's line for one entry, given the counts after it.
std::string format_l2_spawn_line(bool from_right, std::uint64_t right, std::uint64_t left);

}  // namespace quorlix::systems
