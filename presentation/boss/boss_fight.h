// The boss fight as the boss floor sees it: the fight's state (owned by
// systems::BossRun and lent read-only to the operations, the view, the HUD
// and the victory ending); the fight's result flags; and the small records
// of smooth sub-frame drawing.
#pragma once

#include <cstdint>

#include "presentation/level/play_result.h"
#include "systems/boss_run.h"

namespace quorlix::presentation {

// The fight's state is the simulation's: the boss floor reads it only.
using systems::bar_edge;
using systems::BossFight;
using systems::make_boss_fight;

// How a boss fight ended: four flags that the fight's pause, loop and ending
// raise. All clear: the lives ran out, a scripted tick limit or shot ended
// the run.
struct BossRunResult {
    std::uint8_t advance = 0;  // won
    std::uint8_t stop = 0;     // abandoned without a win (also set with every quit)
    std::uint8_t restart = 0;  // play the same fight again
    std::uint8_t quit = 0;     // end the program

    // The flags read in the order quit, restart, stop, advance: a fight ends
    // quit, restarted, lost (stopped or not won) or done.
    PlayResult result() const {
        if (quit != 0) return PlayResult::kQuit;
        if (restart != 0) return PlayResult::kRestart;
        if (stop != 0 || advance == 0) return PlayResult::kLost;
        return PlayResult::kDone;
    }
};

// The player's drawn position while a smooth sub-frame is drawn; renderers
// use it instead of the whole-pixel position while it is active.
struct SmoothPos {
    bool active = false;
    float x = 0.0F;
    float y = 0.0F;
};

}  // namespace quorlix::presentation
