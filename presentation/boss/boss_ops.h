// What differs between the three boss fights' drawing, gathered in four
// drawing calls over a const scene that the boss loop, the view, the bug
// report and the endings make by role, and the small per-tick routines
// around them: the tick's inputs, the positions of a smooth sub-frame and the
// arena's energy-bar upkeep. The fight's rules run in systems::BossRun; these
// only read the fight.
#pragma once

#include <string>

#include "core/boss_state.h"
#include "core/state.h"
#include "presentation/boss/boss_assets.h"
#include "presentation/boss/boss_fight.h"
#include "presentation/boss/boss_scene.h"
#include "presentation/input/frame_input.h"
#include "presentation/input/replay.h"
#include "presentation/render/frame.h"
#include "systems/boss_run.h"

namespace quorlix::presentation {

// A drawing call of a boss picture over its scene.
using BossDraw = void (*)(RenderTarget& target, const BossScene& scene);

// The arena, then the kind's sprites and the landing marker (2, 4 or 6; any
// other kind draws level 6's).
void draw_boss_frame(RenderTarget& target, const BossScene& scene);

// The kind's sprites and the landing marker over someone else's picture.
void draw_boss_sprites(RenderTarget& target, const BossScene& scene);

// The frame drawn while the fight runs: level 4's shows the beaten boss
// during the ride-off; the others are `draw_boss_frame`.
void draw_boss_running_frame(RenderTarget& target, const BossScene& scene);

// The kind's victory sprites (level 2's follow the scene's victory tick); no marker.
void draw_boss_victory_sprites(RenderTarget& target, const BossScene& scene);

// Whether the fight draws level 4's ride-off: its picture is built natively
// from the arena and the victory sprites.
bool boss_rides_off(const BossFight& fight);

// One line describing the fight's phase (the bug report's "Phase").
std::string boss_debug_text(const BossFight& fight);

// The arena part of every drawing operation: the working arena, upscaled
// through the target's HD asset cache on an HD target.
void draw_arena(RenderTarget& target, const BossAssets& assets);

// Makes `shown` the fight as drawn: a copy of `fight` that keeps its own
// in-between float positions (the last sub-frame's, which later smooth
// pictures still draw).
void show_fight(const BossFight& fight, BossFight& shown);

// Places every interpolated position of `shown` (a `show_fight` copy of
// `fight`) `fraction` (0-1) of the way from the fight's previous to its
// current value, the player's also into `smooth` (marked active); moves of
// more than 16 pixels are drawn at their end. The fight is only read.
void interpolate_fight(const BossFight& fight, float fraction, BossFight& shown, SmoothPos& smooth);

// A replay's boss inputs: none before tick 1; down and the second up dropped.
core::BossInputs boss_inputs_of(const InputReplay& replay, int tick);

// The live controls' boss inputs.
core::BossInputs boss_inputs_of(const core::FrameInputs& live);

// The tick's inputs: from the replay when it holds events, else the keyboard
// and the controller with the `presses` since the last tick (none: only what
// is held); a replay spends them unused.
core::BossInputs read_boss_inputs(const InputDevices& devices, const InputReplay& replay, int tick,
                                  TickPresses* presses = nullptr);

// Once per game tick after drawing: the energy-bar columns the tick drained
// (`systems::BossRun::step_after_drawing`) are erased from the working arena at once
// exactly when there is no vector text; with it the HUD draws the bar.
void erase_drained_columns(BossAssets& assets, const systems::BossTickReport& report, bool no_vector_text);

}  // namespace quorlix::presentation
