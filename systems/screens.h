// Moving the player between screens: screen edges and each level's special
// links, the cave entrance and the warp of levels 3 and 7, cave and
// secret-room limits and exits, the level-1 secret entrances and the level-5
// glider. The rules only change the state and set `screen_changed` (or
// `level_done`); the level runtime binds the new screen.
#pragma once

#include <array>
#include <cstdint>

#include "core/state.h"

namespace quorlix::systems {

// The target word of a warp (and of a warp entrance's `cave_entry`).
inline constexpr std::int32_t kWarpTarget = 1000;
// `warp` value that starts the warp of levels 3 and 7 (target 1000, phase 1).
inline constexpr std::int32_t kWarpStart = 4001;
// Food needed at each level's end.
inline constexpr std::int32_t kFoodNeeded = 45;

struct L1Secret {
    std::int32_t screen, x_limit, y_limit, secret, return_screen, return_x, return_y;
};
inline constexpr std::array<L1Secret, 2> kL1Secrets = {{
    {5, 105, 155, 0, 5, 100, 70},
    {14, 105, 155, 1, 14, 80, 100},
}};

// Steps a cave entrance under way; returns whether a phase was under way.
bool tick_cave_descent(core::SystemsState& s);

// The screen edges and the special links of the current level.
void check_screen_transition(core::SystemsState& s);

// Inside a cave: its limits and exit. Returns true when the post-frame steps
// end here (the player stays inside, away from the exit).
bool update_cave_limits(core::SystemsState& s);

// Puts the player back on the level at a cave's exit, which also becomes the
// safe position; the exit move skips the player's next tick.
void place_at_cave_exit(core::SystemsState& s, std::int32_t screen, std::int32_t x, std::int32_t y);

// Inside a secret room: the lift at its left wall and the exit at the top.
void update_secret_room(core::SystemsState& s);

// Level 1 outside caves and secret rooms; returns whether an entrance was taken.
bool check_l1_secret_entrances(core::SystemsState& s);

// Level 5: boarding the glider and releasing it on screen 12.
void update_l5_glider(core::SystemsState& s);

// Levels 3 and 7: performs the warp once its animation reached the last phase.
void finish_warp(core::SystemsState& s);

// The glider flies away when the player dies hanging from it on level 1 or 5.
void set_lost_glider(core::SystemsState& s);

}  // namespace quorlix::systems
