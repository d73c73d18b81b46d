// A headless driver of one boss fight: it steps the fight from scripted
// inputs the way the boss loop does (previous positions when smoothing, the
// fight's step, the post-render step, the hit and jump-apex requests read and
// cleared) and prints one line per tick. Tests and traces use it without any
// window or sound.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "core/boss_state.h"
#include "systems/sim_switches.h"

namespace quorlix::systems {

struct BossHarness {
    int kind = 2;             // 2, 4 or 6
    bool slow_punch = false;  // the boss loop's smooth sub-frame flag
    SimSwitches switches;     // the developer switches the boss loop hands down
    core::BossPlayerState player;
    core::L2BossState l2;
    core::L4BossState l4;
    core::L6BossState l6;
    std::vector<std::int32_t> drained_columns;  // energy-bar columns drained so far, in order
    int tick = 0;                               // ticks run
};

// What the boss loop would act on after one tick.
struct BossTickReport {
    bool won = false;
    bool hit = false;        // plays "SFX_HIT"
    bool jump_apex = false;  // plays "SFX_JUMP_APEX"
};

enum class BossOutcome { running, won, lost };

// A fight of the given kind in its start state. Throws std::invalid_argument
// for a kind other than 2, 4 or 6.
BossHarness make_boss_harness(int kind, std::int32_t lives, std::int64_t score, bool slow_punch = false);

// One tick of the fight.
BossTickReport boss_harness_tick(BossHarness& h, const core::BossInputs& in);

// The line printed for the tick just run (h.tick counts it already).
std::string boss_harness_line(const BossHarness& h, const BossTickReport& report);

// Runs the script one tick per entry, printing one line each, until it ends,
// the fight is won or the player's lives run out.
BossOutcome run_boss_script(BossHarness& h, std::span<const core::BossInputs> script, std::ostream& out);

}  // namespace quorlix::systems
