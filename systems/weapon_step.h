// Whether a tick's entity drawing gets as far as its weapon step.
//
// The swing countdown (`advance_attack_phase`) belongs to the last step of
// the entity drawing with the player. That drawing ends earlier for a gliding
// player, while the cave-exit effects hide the player, and for a player
// sprite the level's sheet does not hold; in those ticks the swing does not
// count down. The entity drawing and the headless turn (where nothing draws)
// both ask this one question, so they always agree.
#pragma once

#include <cstddef>

#include "core/state.h"

namespace quorlix::systems {

// `object_sprites` is the number of sprites in the level's object sheet.
bool drawing_reaches_weapon_step(const core::SystemsState& s, std::size_t object_sprites);

}  // namespace quorlix::systems
