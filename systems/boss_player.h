// The player of the boss arenas: a near copy of the platform player with its
// own sprites, the fixed floor row, a fixed jump length, a short entry descent
// and no energy (any hit kills).
#pragma once

#include "core/boss_state.h"

namespace quorlix::systems {

using core::BossInputs;
using core::BossPlayerState;

// One tick of the boss player. The fight steps pass the four BossInputs bytes in order.
void update_boss_player(BossPlayerState& p, bool left, bool right, bool up, bool attack);

// The club drawn this tick, run by every fight step right after update_boss_player:
// shows the swing's weapon row and counts attack_phase down.
void boss_weapon_step(BossPlayerState& p);

}  // namespace quorlix::systems
