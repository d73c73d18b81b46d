/*
 * Fills a game state by hand and compares the two JSON line writers' output byte for byte, so a
 * change to key order, spacing or the closing newline fails here.
 */
#include "presentation/level/trace_line.h"

#include <gtest/gtest.h>

namespace quorlix::presentation {
namespace {

TEST(TraceLine, TwentyKeysInOrderWithTheScoreInFull) {
    core::SystemsState s;
    s.screen = 104;
    s.x = -3;
    s.y = 77;
    // Some keys differ from their fields: this 20 is printed as player_y_vel, and jump_step's 4 as
    // gravity_flag.
    s.jump_profile = 20;
    s.facing_left = 1;
    s.jump_step = 4;
    s.walk_frame = 2;
    s.attack_phase = 1;
    s.axe_flag = 1;
    s.energy = 9;
    s.lives = 2;
    // Too big for 32 bits, so a narrowed score would print other digits.
    s.score = 6000000000LL;
    s.food = 45;
    s.death_phase = 3;
    s.in_cave = 1;
    s.timer = 58;
    s.frame_counter = 61;
    s.warp = 4001;
    EXPECT_EQ(
        trace_line(12, s),
        "{\"frame\":12,\"screen\":104,\"player_x\":-3,\"player_y\":77,\"player_y_vel\":20,\"facing_left\":1,"
        "\"gravity_flag\":4,\"walk_frame\":2,\"club_flag\":1,\"axe_flag\":1,\"energy\":9,\"lives\":2,"
        "\"score\":6000000000,\"food_count\":45,\"death_flag\":3,\"cave_flag\":1,\"timer\":58,"
        "\"frame_counter\":61,\"cave_warp_freeze\":4001,\"sprite_queue_count\":0}\n");
    s.score = -1;
    EXPECT_NE(trace_line(0, s).find("\"score\":-1,"), std::string::npos);
}

TEST(TraceLine, DrawLogListsActiveEntitiesOnly) {
    core::SystemsState s;
    s.x = 10;
    s.y = 20;
    s.sprite = 7;
    EXPECT_EQ(draw_log_line(3, 0, s), "{\"f\":3,\"sub\":0,\"px\":10,\"py\":20,\"ps\":7,\"e\":[]}\n");
    s.entities.resize(3);
    s.entities[0].type = core::ObjectType::walker;
    s.entities[0].sprite = 40;
    s.entities[0].x = 100;
    s.entities[0].y = 150;
    // An inactive entity leaves no gap: the list goes straight from the walker's [10,40,100,150,1]
    // to the lift's.
    s.entities[1].active = 0;
    s.entities[2].type = core::ObjectType::lift;
    s.entities[2].sprite = 12;
    s.entities[2].x = -5;
    s.entities[2].y = 90;
    // Hidden is not inactive: the lift is still listed, with 0 as its last number.
    s.entities[2].visible = 0;
    EXPECT_EQ(draw_log_line(3, 5, s),
              "{\"f\":3,\"sub\":5,\"px\":10,\"py\":20,\"ps\":7,\"e\":[[10,40,100,150,1],[16,12,-5,90,0]]}\n");
}

}  // namespace
}  // namespace quorlix::presentation
