// The player's state before a tick, taken by the level loop: the screen
// change compares it with the new state, the tick renderer interpolates from
// it.
#pragma once

#include <cstdint>

#include "core/state.h"

namespace quorlix::presentation {

struct PrevFrame {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t screen = 0;
    bool in_secret = false;
    bool in_cave = false;
    std::int32_t cave_id = -1;
    bool in_cave_or_secret = false;
    std::int32_t sprite = 0;
    std::int32_t sprite_dx = 0;
    std::int32_t sprite_dy = 0;
    std::int32_t facing_left = 0;
    std::int32_t attack_phase = 0;
    std::int32_t transition_wait = 0;

    static PrevFrame of(const core::SystemsState& s) {
        PrevFrame p;
        p.x = s.x;
        p.y = s.y;
        p.screen = s.screen;
        p.in_secret = s.in_secret != 0;
        p.in_cave = s.in_cave != 0;
        p.cave_id = s.cave_id;
        p.in_cave_or_secret = p.in_secret || p.in_cave;
        p.sprite = s.sprite;
        p.sprite_dx = s.sprite_dx;
        p.sprite_dy = s.sprite_dy;
        p.facing_left = s.facing_left;
        p.attack_phase = s.attack_phase;
        p.transition_wait = s.transition_wait;
        return p;
    }
};

}  // namespace quorlix::presentation
