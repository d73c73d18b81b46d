// One tick of a platform level. The level runtime calls `run_tick` and then
// `run_post_frame_steps` once per game tick (about 18.2 a second).
#pragma once

#include "core/rng.h"
#include "core/state.h"
#include "systems/sim_switches.h"

namespace quorlix::systems {

// One tick. `frozen` is set while the power-up cheat picker is open: the
// tick then only latches the inputs and steps a cave entrance under way. The
// entity rules draw from `rng`, the run's generator.
void run_tick(core::SystemsState& s, const core::FrameInputs& in, bool frozen, core::Rng& rng);

// The frame proper; called by `run_tick`.
void run_frame(core::SystemsState& s, const core::FrameInputs& in, core::Rng& rng);

// The rules after every tick, frozen or not, and after the god-mode top-up.
// `switches.force_l3_descent` satisfies the level-3 trunk descent on screen 17.
void run_post_frame_steps(core::SystemsState& s, const SimSwitches& switches = {});

// Popup timers; a popup created in tick N rises on ticks N+1 to N+10.
void update_score_bonuses(core::SystemsState& s);

void update_fireball(core::SystemsState& s);

// The flying hazard; only a restored save ever starts one.
void update_hazard(core::SystemsState& s);

}  // namespace quorlix::systems
