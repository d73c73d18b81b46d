// The pause menu's cheats: what each one does to the running level.
#pragma once

#include "core/state.h"

namespace quorlix::systems {

// The energy refilled: 999 in god mode, else 10.
void refill_energy(core::SystemsState& state, bool god);

// A bonus box that pops out of the player and then behaves as bonus `n`
// (0-5), added at the end of the bound screen's list.
void spawn_bonus_box(core::SystemsState& state, int n);

}  // namespace quorlix::systems
