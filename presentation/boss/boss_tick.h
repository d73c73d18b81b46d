// The boss loop's small per-tick routines that need no window: the trace
// line, the enhanced look's landing marker drawn, and whether sub-frames are
// drawn.
#pragma once

#include <cstdint>
#include <string>

#include "core/boss_state.h"
#include "presentation/base/game_options.h"
#include "presentation/boss/boss_assets.h"
#include "presentation/boss/boss_fight.h"
#include "presentation/boss/boss_hooks.h"
#include "presentation/render/frame.h"
#include "systems/boss_run.h"

namespace quorlix::presentation {

// One line of the per-tick trace for a boss tick: the platform trace's keys,
// with fixed zeros for what an arena lacks. `frame` is the tick counter
// before it is raised, `energy` the boss's bar edge.
std::string boss_trace_line(int frame, const core::BossPlayerState& player, int energy);

// The marker that rises from the player when the entry descent ends (the
// Enhanced look only); systems::BossRun moves it.
using systems::LandingMarker;

inline constexpr int kLandingMarkerSprite = 117;  // of the player sprites

// Draws an active marker between its last two heights at `fraction`.
void draw_landing_marker(RenderTarget& target, const LandingMarker& marker, const BossAssets& assets,
                         float fraction);

// The loop's smooth flag: the options' smooth motion, off in `--play-frames`
// and `--play-shot` runs unless QUORLIX_FORCE_SMOOTH is 1.
bool boss_smooth_motion(const GameOptions& options, const BossHooks& hooks);

}  // namespace quorlix::presentation
