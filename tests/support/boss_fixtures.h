// Boss-fight records in the states the tests start from.
#pragma once

#include <cstdint>

#include "core/boss_state.h"

namespace quorlix::test {

// A player standing on the arena floor after the entry descent, no longer invulnerable.
inline core::BossPlayerState grounded_boss_player(std::int32_t x = 60, std::int32_t lives = 3) {
    core::BossPlayerState p;
    p.x = x;
    p.y = core::kBossFloorY;
    p.prev_x = x;
    p.prev_y = core::kBossFloorY;
    p.descent = 0;
    p.hurt_timer = 0;
    p.lives = lives;
    return p;
}

inline core::BossInputs boss_keys(bool left, bool right, bool up, bool attack) {
    return core::BossInputs{static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(right),
                            static_cast<std::uint8_t>(up), static_cast<std::uint8_t>(attack)};
}

inline constexpr core::BossInputs kNoKeys{};
inline constexpr core::BossInputs kAttack{0, 0, 0, 1};
inline constexpr core::BossInputs kJump{0, 0, 1, 0};

}  // namespace quorlix::test
