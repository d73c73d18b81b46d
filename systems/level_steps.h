// The small state changes that the loops around the tick make at their own
// step of a loop turn: the level loop, the tick renderer, the entity drawing
// and the screen change. Each is called exactly where its loop places it.
#pragma once

#include <cstdint>

#include "core/state.h"

namespace quorlix::systems {

// Before the tick: every position the presentation interpolates from.
void copy_previous_positions(core::SystemsState& s);

// Before the tick: the birds (type 15) may fly out through the widescreen margins.
void widen_roaming_bounds(core::SystemsState& s, std::int32_t margin);

// After the tick, in god mode.
void apply_god_mode(core::SystemsState& s);

// The level timer, stepped by the level loop while the cheat picker is closed.
// Counts one second each 62 ticks; at 0 a living player dies of time-out
// (or the timer refills in god mode). Nothing while the simulation is held.
void step_level_timer(core::SystemsState& s, bool god);

// Once per loop turn, after the tick has been drawn.
void count_down_transition_wait(core::SystemsState& s);

// The swing's step at the end of a tick whose drawing reaches the weapon:
// phase 2 to 1 to 0, and it stops at once during a warp or death.
void advance_attack_phase(core::SystemsState& s);

// The end of a tick: the vanish, then the appear effect of a cave-exit move;
// and the level-start sign, two ticks per step.
void advance_effect_timers(core::SystemsState& s);
void advance_intro_countdown(core::SystemsState& s);

// The most food the game's HUD shows.
inline constexpr std::int32_t kHudMaxFood = 46;

// Quirk: the game's HUD keeps the food count at what its bar shows, so a tick
// that shows the HUD brings a larger count down to `kHudMaxFood`.
void clamp_food_to_hud(core::SystemsState& s);

// What a screen change reads before it picks its transition.
struct ScreenChangeStart {
    bool warp = false;  // the warp of levels 3 and 7 just completed
    bool force_fade = false;
    bool descent = false;  // the level-3 trunk descent was asked for

    bool operator==(const ScreenChangeStart&) const = default;
};

// Reads the warp word and takes the one-shot fade and descent requests.
ScreenChangeStart begin_screen_change(core::SystemsState& s);

// Clears what belongs to the screen being left: the fireball, the BOMB,
// standing on a lift, the warp word, the fade request and the score popups.
void clear_screen_transients(core::SystemsState& s);

// After the new screen is bound.
void finish_screen_change(core::SystemsState& s);

}  // namespace quorlix::systems
