// One object of a platform screen (monster, block, bonus, hazard, platform,
// door) and the score events the collision pass reports.
//
// Entities are plain values held in vectors: the bound screen's list, the
// level runtime's per-screen stores and the save-state snapshots. A copy
// duplicates both frame lists. The member defaults are the values every
// freshly spawned entity starts from before its type writes its own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/object_type.h"

namespace quorlix::core {

// Where the level presentation draws an entity between two ticks: the
// interpolated twins of `x`, `y`, `track_y`, `carry_x`, `carry_y` and `lift`.
// Only the presentation's sub-frame interpolation writes them; the rules
// never read them.
struct EntitySmooth {
    float x = 0.0F;
    float y = 0.0F;
    float track_y = 0.0F;
    float carry_x = 0.0F;
    float carry_y = 0.0F;
    float lift = 0.0F;
};

struct Entity {
    ObjectType type{};   // object type 1-39 of the screen's object list
    std::int32_t x = 0;  // sprite's top-left corner
    std::int32_t y = 0;
    std::int32_t prev_x = 0;  // before the current tick (copied by the level runtime)
    std::int32_t prev_y = 0;
    EntitySmooth smooth;  // drawing positions between ticks (presentation only)
    std::int32_t prev_track_y = 0;
    std::int32_t prev_carry_x = 0;
    std::int32_t prev_carry_y = 0;
    std::int32_t prev_lift = 0;
    std::int32_t state = 0;   // monster state machine, or a per-type phase
    std::int32_t sprite = 0;  // object sprite; negative or out of range is not drawn
    std::uint8_t mirror = 0;
    std::uint8_t active = 1;  // 0 removes it from the screen for good
    std::uint8_t visible = 1;
    std::int32_t tick_count = 0;
    std::int32_t home_x = 0;  // monsters: spawn position; others: a second position
    std::int32_t home_y = 0;
    std::int32_t start_state = 0;
    std::int32_t respawns = 0;
    std::int32_t dir = 0;  // 1 moving or facing left, 0 right
    std::int32_t anim = 0;
    std::int32_t hits = 0;  // monsters: hits taken; while stunned, the countdown
    std::int32_t range_lo = 0;
    std::int32_t range_hi = 0;
    std::int32_t speed = 0;
    std::int32_t track_y = 0;  // lift platform's moving height
    std::int32_t carrying = 0;
    std::int32_t carry_x = 0;
    std::int32_t carry_y = 0;
    std::int32_t throw_request = 0;  // 1 fireball to the right, 2 to the left
    std::int32_t counter = 0;
    std::int32_t base_sprite = 0;
    std::int32_t flags = 0;
    std::vector<std::int32_t> walk_frames;
    std::int32_t appear_sprite = 0;
    std::int32_t hurt_sprite = 0;
    std::int32_t dying_sprite = 0;
    std::int32_t hit_points = 1;
    std::int32_t effect_dx = 16;
    std::int32_t probe_dx = 20;
    std::int32_t probe_dy = 30;
    std::int32_t reach_right = 30;
    std::int32_t reach_left = 28;
    std::int32_t turn_on_hit = 0;
    std::int32_t alt_base_sprite = -1;
    std::int32_t alt_hurt_sprite = -1;
    std::vector<std::int32_t> alt_walk_frames;
    std::array<std::int32_t, 6> extra{};
    std::int32_t min_x = -50;
    std::int32_t max_x = 355;
    std::int32_t lift = 0;  // drawn y offset
    std::int32_t depth = 0;
    std::int32_t overlay_sprite = -1;
    std::int32_t touch_x = 0;
    std::int32_t touch_y = 0;
    std::int32_t hit_w = 0;
    std::int32_t hit_h = 0;
    std::int32_t step = 1;
    std::int32_t part_sprite = -1;
    std::int32_t part_x = 0;
    std::int32_t part_y = 0;
    std::int32_t main_x = 0;
    std::int32_t main_y = 0;
    std::int32_t part_home_x = 0;
    std::int32_t part_frame = 77;
    std::int32_t part_tick = 0;
    std::int32_t main_frame = 56;
    std::int32_t main_tick = 0;
    std::int32_t roam_max = 0;
    std::int32_t roam_min = 0;
    std::int32_t pop_speed = 0;
    std::int32_t pop_y = 0;
    std::uint8_t delivered = 0;
};

// What the player and the club touched in one frame; the frame applies it.
struct CollisionResult {
    struct ScoreEvent {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t value = 0;
    };

    std::int32_t damage = 0;
    std::int32_t food = 0;
    std::int32_t score = 0;
    std::vector<ScoreEvent> events;
    std::uint8_t hit_sound = 0;
    std::int32_t ladder_x = 0;
    std::int32_t ladder_bottom = 0;
    std::int32_t ladder_top = 0;
    std::uint8_t climb_start = 0;
    std::uint8_t climb_exit_top = 0;
    std::uint8_t climb_exit_bottom = 0;
    std::int32_t exit_top_y = 0;
    std::int32_t cave_entrance = -1;
    std::int32_t cave_exit_screen = -1;
    std::int32_t cave_exit_x = 0;
    std::int32_t cave_exit_y = 0;
    std::int32_t platform_y = -1;
    std::int32_t bonus = -1;
    std::uint8_t push = 0;
    std::int32_t push_dx = 0;
    std::int32_t push_dy = 0;
    std::int32_t push_profile = 0;
};

}  // namespace quorlix::core
