// The boss loop's small per-tick rules that need no window: the trace line,
// the enhanced look's landing marker, whether sub-frames are drawn, and the
// forced level-4 ride-off.
#pragma once

#include <cstdint>
#include <string>

#include "core/boss_state.h"
#include "presentation/boss/boss_assets.h"
#include "presentation/boss/boss_fight.h"
#include "presentation/boss/boss_hooks.h"
#include "presentation/base/game_options.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

// One line of the per-tick trace for a boss tick: the platform trace's keys,
// with fixed zeros for what an arena lacks. `frame` is the tick counter
// before it is raised, `energy` the boss's bar edge.
std::string boss_trace_line(int frame, const core::BossPlayerState& player, int energy);

// The marker that rises from the player when the entry descent ends (the
// Enhanced look only).
struct LandingMarker {
    bool active = false;
    int x = 0;
    int y = 0;
    int prev_y = 0;
};

inline constexpr int kLandingMarkerSprite = 117;  // of the player sprites

// Once per tick after the step: an active marker rises 8 pixels (and is gone
// once above row -72); a new one starts 34 pixels above the player when the
// descent has just ended (`descent_before` > 0, now 0 or less) with the
// player alive, in the Enhanced look.
void step_landing_marker(LandingMarker& marker, bool enhanced, int descent_before,
                         const core::BossPlayerState& player);

// Draws an active marker between its last two heights at `fraction`.
void draw_landing_marker(RenderTarget& target, const LandingMarker& marker, const BossAssets& assets,
                         float fraction);

// The loop's smooth flag: the options' smooth motion, off in `--play-frames`
// and `--play-shot` runs unless QUORLIX_FORCE_SMOOTH is 1.
bool boss_smooth_motion(const GameOptions& options, const BossHooks& hooks);

// Starts the level-4 ride-off (victory counter 1). The player is brought
// into x 20-220 as the rules do when the boss is beaten, since from further
// right the boss never passes him and the ride-off would never go on.
void force_l4_rideoff(BossFight& fight);

}  // namespace quorlix::presentation
