// Scripted players that play each level of the synthetic folder from its
// start to its end, deciding each tick's inputs from the state: the platform
// levels by their routes through the fixture's screens, the boss fights by
// staying clear of each boss and swinging when a swing lands. The tool that
// records the playthrough's replays plays them.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "core/boss_state.h"
#include "core/state.h"
#include "tests/support/level_one_walker.h"

namespace quorlix::test {

// Where the fixture's ledges put a standing player (see fixture_levels.cpp).
inline constexpr std::int32_t kFloorY = 139;

class PlatformPlayer {
public:
    explicit PlatformPlayer(int internal_level) : level_(internal_level) {}

    core::FrameInputs next(const core::SystemsState& s) {
        if (level_ == 1) return walker_.next(s);
        return decide(s);
    }

private:
    static core::FrameInputs keys(int left, int right, int up = 0, int down = 0) {
        core::FrameInputs in{};
        in.left = static_cast<std::uint8_t>(left);
        in.right = static_cast<std::uint8_t>(right);
        in.up = static_cast<std::uint8_t>(up);
        in.down = static_cast<std::uint8_t>(down);
        return in;
    }
    static core::FrameInputs towards(std::int32_t x, std::int32_t target, int up = 0) {
        if (x < target) return keys(0, 1, up);
        if (x > target) return keys(1, 0, up);
        return keys(0, 0, up);
    }
    // Up ledges rising to the right, each `step` pixels on from the last:
    // jump, and in the air keep right only until `step` pixels past the
    // take-off, until standing at `top_y`; then on towards `target_x`.
    core::FrameInputs climb(const core::SystemsState& s, std::int32_t target_x, std::int32_t top_y,
                            std::int32_t step) {
        const bool standing = s.jump_step == 0 && s.y == last_y_;
        last_y_ = s.y;
        if (standing && s.y == top_y) return towards(s.x, target_x);
        if (standing) {
            takeoff_x_ = s.x;
            return keys(0, 1, 1);
        }
        return keys(0, s.x < takeoff_x_ + step ? 1 : 0);
    }

    core::FrameInputs decide(const core::SystemsState& s) {
        if (s.death_phase != 0 || s.warp != 0 || s.cave_entry != 0) return {};
        switch (level_) {
            case 3:
                return level3(s);
            case 5:
                return level5(s);
            default:
                return level7(s);
        }
    }

    core::FrameInputs level3(const core::SystemsState& s) {
        switch (s.screen) {
            case 9:  // up the ledges to the warp down the trunk
                if (s.y == 76 && s.x >= 113 && s.x <= 123) return keys(0, 0, 0, 1);
                return climb(s, 118, 76, 40);
            case 10:  // the ladder out of the top
            case 11:
                if (s.climbing != 0) return keys(0, 0, 1);
                if (s.screen == 11 && s.y < 135) return keys(1, 0);  // off the ladder's top, to the left
                if (std::abs(s.x - 140) > 2) return towards(s.x, 140);
                return keys(0, 0, 1);
            case 17:  // onto the top of the trunk, where the descent starts
                return climb(s, 130, 68, 40);
            default:
                return keys(0, 1);
        }
    }

    core::FrameInputs level5(const core::SystemsState& s) {
        if (s.gliding != 0) return keys(0, 1, s.y > 100 ? 1 : 0);
        if (s.screen == 9) return climb(s, 300, 19, 32);
        if (s.screen == 18) return climb(s, 300, -5, 32);
        return keys(0, 1);
    }

    core::FrameInputs level7(const core::SystemsState& s) {
        switch (s.screen) {
            case 6:  // down through the gap in the floor
                return towards(s.x, 90);
            case 9:  // the warp entrance
                if (std::abs(s.x - 232) <= 3 && s.y == kFloorY) return keys(0, 0, 0, 1);
                return towards(s.x, 232);
            case 18:  // onto the low ledge of the warp out
                if (s.y == 127) return std::abs(s.x - 240) <= 3 ? keys(0, 0, 0, 1) : towards(s.x, 240);
                if (s.y == kFloorY && s.x >= 215 && s.x <= 235) return keys(0, 1, 1);
                return towards(s.x, 225);
            default:
                return keys(0, 1);
        }
    }

    int level_;
    LevelOneWalker walker_;
    std::int32_t takeoff_x_ = 0;
    std::int32_t last_y_ = 0;
};

}  // namespace quorlix::test
