// The state of one boss fight in progress, as the boss loop owns it and lends
// it to the fight operations, the view, the HUD and the victory ending; the
// fight's result flags; and the small records of smooth sub-frame drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "core/boss_state.h"
#include "presentation/level/play_result.h"

namespace quorlix::presentation {

// All three boss records are always present; only the one of `kind` is
// stepped and drawn.
struct BossFight {
    int kind = 2;  // the display level: 2, 4 or 6
    core::BossPlayerState player;
    core::L2BossState l2;
    core::L4BossState l4;
    core::L6BossState l6;
    // Energy-bar columns drained so far, in drain order (duplicates allowed),
    // so a fresh copy of the arena can be drained again after a rebuild.
    std::vector<int> drained_columns;
};

// A fight of `kind` in its start state, the player carrying lives and score.
inline BossFight make_boss_fight(int kind, std::int32_t lives, std::int64_t score) {
    BossFight f;
    f.kind = kind;
    f.player = core::start_boss_player(kind, lives, score);
    return f;
}

// The bar edge (the energy bar's last remaining column) of the fight's boss.
inline int bar_edge(const BossFight& f) {
    return f.kind == 2 ? f.l2.energy : f.kind == 4 ? f.l4.energy : f.l6.energy;
}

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
