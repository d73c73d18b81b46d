// What one boss picture is drawn from, lent read-only to every drawing call:
// the fight as drawn, the arena's assets, the victory scene's tick, the
// landing marker, the player's drawn position of a smooth sub-frame and the
// loop's notice line.
// Nothing that draws keeps it past the call.
#pragma once

#include <string_view>

#include "presentation/boss/boss_assets.h"
#include "presentation/boss/boss_fight.h"
#include "systems/boss_run.h"

namespace quorlix::presentation {

struct BossScene {
    const BossFight& fight;
    const BossAssets& assets;
    int victory_tick = 0;
    systems::LandingMarker marker{};  // the Enhanced look's marker; inactive: none
    float marker_fraction = 1.0F;   // of the marker's rise between its last two heights
    SmoothPos smooth{};             // inactive: the fight's whole-pixel positions
    std::string_view notice{};      // shown over the arena as the level's toast; empty: none
};

}  // namespace quorlix::presentation
