// A headless driver of one boss fight: it makes exactly the calls the boss
// loop makes on systems::BossRun each tick (the step, the end of the tick
// after drawing, the end of the turn), without drawing or sound, and prints
// one line per tick. Tests and traces use it without any window or sound.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "core/boss_state.h"
#include "systems/boss_run.h"

namespace quorlix::systems {

// The harness is the fight's run itself: no state or rule of its own.
using BossHarness = BossRun;

// What one tick reported: its sounds and how the fight stands.
struct BossHarnessTick {
    BossSounds sounds;
    bool won = false;
    bool lost = false;
};

enum class BossOutcome { running, won, lost };

// A fight of the given kind in its start state, with `slow_punch` the boss
// loop's smooth sub-frame flag. Throws std::invalid_argument for a kind
// other than 2, 4 or 6.
BossHarness make_boss_harness(int kind, std::int32_t lives, std::int64_t score, bool slow_punch = false,
                              const SimSwitches& switches = {});

// One tick of the fight, as the boss loop runs it.
BossHarnessTick boss_harness_tick(BossHarness& h, const core::BossInputs& in);

// The line printed for the tick just run (h.tick() counts it already).
std::string boss_harness_line(const BossHarness& h, const BossHarnessTick& report);

// Runs the script one tick per entry, printing one line each, until it ends,
// the fight is won or the player's lives run out.
BossOutcome run_boss_script(BossHarness& h, std::span<const core::BossInputs> script, std::ostream& out);

}  // namespace quorlix::systems
