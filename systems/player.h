// The player of a platform level: warp and death animations, respawn,
// climbing, falling, the safe position, the club, walking and the jump.
#pragma once

#include <array>
#include <cstdint>

#include "core/state.h"

namespace quorlix::systems {

inline constexpr std::array<std::int32_t, 8> kDeathSpr = {7, 7, 100, 101, 102, 103, 103, 103};
inline constexpr std::array<std::int32_t, 6> kWalkSpr = {0, 1, 96, 0, 2, 97};
inline constexpr std::array<std::int32_t, 6> kWalkVel = {4, 6, 6, 4, 6, 6};
inline constexpr std::array<std::int32_t, 6> kWalkDx = {0, -6, -5, 0, -6, -5};

struct HittingFrame {
    std::int32_t sprite;
    std::int32_t sprite_dy;
};
// Swing rows: on the ground phase 2, phase 1; in the air phase 2, phase 1.
inline constexpr std::array<HittingFrame, 4> kHittingSpr = {{{4, -1}, {4, -7}, {3, 0}, {3, 0}}};

// One tick of the player (step 11 of the frame).
void update_player(core::SystemsState& s);

// Starts a swing on the press of attack, not while it is held; also runs on
// the ticks that skip the player's movement so a press is never lost.
void latch_attack(core::SystemsState& s);

}  // namespace quorlix::systems
