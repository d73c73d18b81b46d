// What differs between the three boss fights, gathered in eight operations
// the boss loop, the view, the bug report and the endings call by role, and
// the small per-tick routines around them: the tick's inputs, the positions
// of a smooth sub-frame, an extra drawer behind the drawing operations and
// the post-render step (energy-bar upkeep and the win test).
#pragma once

#include <functional>
#include <string>

#include "core/boss_state.h"
#include "core/state.h"
#include "presentation/boss/boss_assets.h"
#include "presentation/boss/boss_fight.h"
#include "presentation/input/frame_input.h"
#include "presentation/input/replay.h"
#include "presentation/render/frame.h"
#include "systems/sim_switches.h"

namespace quorlix::presentation {

using BossDrawer = std::function<void(RenderTarget&)>;

struct BossOps {
    BossDrawer draw_frame;          // the arena, then the kind's sprites
    BossDrawer draw_sprites;        // the kind's sprites over someone else's picture
    BossDrawer draw_victory_frame;  // the frame drawn while the fight runs (level 4's ride-off)
    std::function<void(const core::BossInputs&)> step;
    std::function<bool()> take_hit;  // the fight's hit flag, cleared
    BossDrawer draw_victory_sprites;
    std::function<int()> state_word;  // the kind's bar edge
    std::function<std::string()> debug_text;
};

// The operations of the fight's kind (2, 4 or 6; any other kind gets level
// 6's). They keep references to the fight, the assets and the victory tick,
// which must outlive them; `smooth` is handed to level 6's step and the
// developer switches to level 2's.
BossOps make_boss_ops(BossFight& fight, const BossAssets& assets, const int& victory_tick, bool smooth,
                      const systems::SimSwitches& switches = {});

// Only the four drawing operations of the fight's kind, reading `shown`
// (which must outlive them) and nothing else of the fight.
BossOps make_boss_drawers(const BossFight& shown, const BossAssets& assets, const int& victory_tick);

// The same operations, each drawing one running `extra` after its own drawing.
BossOps draw_after(BossOps ops, const BossDrawer& extra);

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

// Copies every interpolated position's current value into its previous one
// (the player, level 2's creatures, level 4's boss), before a step.
void copy_previous_positions(BossFight& fight);

// A replay's boss inputs: none before tick 1; down and the second up dropped.
core::BossInputs boss_inputs_of(const InputReplay& replay, int tick);

// The live controls' boss inputs.
core::BossInputs boss_inputs_of(const core::FrameInputs& live);

// The tick's inputs: from the replay when it holds events, else the keyboard
// and the controller with the `presses` since the last tick (none: only what
// is held); a replay spends them unused.
core::BossInputs read_boss_inputs(const InputReplay& replay, int tick, TickPresses* presses = nullptr);

// Once per game tick after drawing: the systems' post-render step, then the
// energy-bar columns it reports drained (erased from the working arena at
// once exactly when there is no vector text). True when the fight is won.
bool boss_post_render(BossFight& fight, BossAssets& assets, int l4_energy_before, int l6_energy_before,
                      bool no_vector_text);

}  // namespace quorlix::presentation
