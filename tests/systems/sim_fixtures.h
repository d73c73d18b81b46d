// Small game states for the rule tests: a player standing on a floor of a
// built collision bitmap.
#pragma once

#include "core/state.h"

namespace quorlix::systems::testing {

// Fills rows [top, bottom] of every column: a floor whose first solid row is `top`.
inline void add_floor(core::CollisionBitmap& bitmap, int top, int bottom = 199) {
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < core::kScreenWidth; ++x) core::set_solid(bitmap, x, y);
    }
}

// A player at (x, y) standing on a floor whose top row is its feet row (y + 29), awake and
// not blinking.
inline core::SystemsState standing_state(int x = 100, int y = 140) {
    core::SystemsState s;
    add_floor(s.collision, y + 29);
    s.x = x;
    s.y = y;
    s.hurt_timer = 0;
    s.frame_counter = 2;
    return s;
}

inline core::FrameInputs press(bool left, bool right, bool up, bool down, bool attack) {
    core::FrameInputs in;
    in.left = left;
    in.right = right;
    in.up = up;
    in.down = down;
    in.attack = attack;
    return in;
}

inline const core::FrameInputs kIdle{};

}  // namespace quorlix::systems::testing
