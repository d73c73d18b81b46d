// The boss loop's developer switches, read from the environment once when a
// fight starts.
#pragma once

#include <climits>
#include <optional>
#include <string>

#include "presentation/base/dev_switches.h"

namespace quorlix::presentation {

struct BossHooks {
    // QUORLIX_BOSS_PAUSE_SHOT: at tick 60 the pause screen opens, the paused
    // view is saved here and the fight ends (the pause menu is not built yet:
    // kept for it).
    std::optional<std::string> pause_shot;
    std::string pause_screen = "pause_boss";  // QUORLIX_BOSS_PAUSE_SCREEN
    bool pause_midinterp = false;             // QUORLIX_BOSS_PAUSE_MIDINTERP (presence)
    int force_win = INT_MAX;                  // QUORLIX_FORCE_WIN: the tick at which the fight is won
    int force_l4_rideoff = INT_MAX;           // QUORLIX_FORCE_L4_RIDEOFF: the tick the ride-off starts
    bool force_smooth = false;                // QUORLIX_FORCE_SMOOTH=1: smooth motion in scripted runs
    bool real_shot = false;                   // QUORLIX_REAL_SHOT (presence): shots of the presented output

    static BossHooks from(const PlaySwitches& switches);
};

}  // namespace quorlix::presentation
