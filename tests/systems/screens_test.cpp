/*
 * Drives the rules that move the player between screens: screen edges, warps, caves, secret rooms
 * and gliders. Most tests build a state at a given level, screen and position, set the few flags
 * the rule reads, call that rule directly and compare the fields it wrote. Nothing resets the
 * state between calls within a test, so a second call starts from what the first one left plus
 * whatever the test overwrites. The cave entrance timeline instead alternates run_tick with
 * run_post_frame_steps, because its result depends on the order of the two.
 */
#include "systems/screens.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/game_tables.h"
#include "systems/tick.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::systems {
namespace {

// One tick from a generator at its first state; no rule checked here draws.
void tick_once(core::SystemsState& s, const core::FrameInputs& in, bool frozen) {
    // The generator is rebuilt on every call, so a rule that did draw would see the same numbers
    // on each tick. A test of such a rule needs a generator that outlives the call.
    core::Rng rng;
    run_tick(s, in, frozen, rng);
}

using testing::kIdle;
using testing::press;

// Everything not passed in keeps its default, and the tests lean on that: no warp running, no
// pending screen change, not gliding. No floor is built either, so this suits direct rule calls; a
// test that runs whole ticks starts from standing_state instead.
core::SystemsState on_screen(int level, int screen, int x, int y) {
    core::SystemsState s;
    s.level = level;
    s.screen = screen;
    s.x = x;
    s.y = y;
    return s;
}

// One state goes through three calls. The first, at x = 270, takes off and moves the player to
// 272; gliding then stays on for the two calls that probe the right edge, where 299 stays on
// screen 9 and 300 enters screen 10 at x = 6.
TEST(ScreenEdges, Level1GliderTakesOffOnScreenNine) {
    auto s = on_screen(1, 9, 270, 100);
    check_screen_transition(s);
    EXPECT_EQ(s.x, 272);
    EXPECT_EQ(s.gliding, 1);
    EXPECT_EQ(s.screen, 9);
    // Taking off is not a screen change, so the flag has to stay down until the edge is really
    // crossed.
    EXPECT_EQ(s.screen_changed, 0);
    // The position is written again before each call because the rule may move the player itself,
    // as the take-off just did.
    s.x = 299;
    check_screen_transition(s);
    EXPECT_EQ(s.screen, 9);
    s.x = 300;
    check_screen_transition(s);
    EXPECT_EQ(s.screen, 10);
    EXPECT_EQ(s.x, 6);
    EXPECT_EQ(s.screen_changed, 1);
}

TEST(ScreenEdges, Level1EndNeedsFortyFiveFood) {
    // 44 and 45 sit on either side of the food requirement. With 44 the player stays on screen 18
    // even at the edge; with 45 the level is done and the screen becomes 19, yet screen_changed
    // stays 0, so code waiting for the end has to look at level_done.
    for (int food : {44, 45}) {
        auto s = on_screen(1, 18, 297, 100);
        s.food = food;
        check_screen_transition(s);
        EXPECT_EQ(s.level_done, food == 45 ? 1 : 0);
        EXPECT_EQ(s.screen, food == 45 ? 19 : 18);
        EXPECT_EQ(s.screen_changed, 0);
    }
    // With enough food the end is already reached at x = 261, far left of the 297 used above, and
    // the player is put at x = 6.
    auto s = on_screen(1, 18, 261, 100);
    s.food = 45;
    check_screen_transition(s);
    EXPECT_EQ(s.level_done, 1);
    EXPECT_EQ(s.x, 6);
}

TEST(ScreenEdges, Level3DescentNeedsEveryMonsterDead) {
    struct Case {
        int food, y;
        bool cleared, pending;
        int screen;
    };
    // The first row meets every condition and descends. Each later row breaks exactly one of them:
    // a living monster, 44 food, y one row too low at 69, or a screen change that is already
    // pending.
    const Case cases[] = {{45, 68, true, false, 18},
                          {45, 68, false, false, 17},
                          {44, 68, true, false, 17},
                          {45, 69, true, false, 17},
                          {45, 68, true, true, 17}};
    for (const auto& c : cases) {
        auto s = on_screen(3, 17, 150, c.y);
        s.food = c.food;
        s.monsters_cleared = c.cleared ? 1 : 0;
        s.screen_changed = c.pending ? 1 : 0;
        check_screen_transition(s);
        EXPECT_EQ(s.screen, c.screen);
        // The descent changes the screen but keeps the column, so x is 150 whether or not it
        // happened.
        EXPECT_EQ(s.x, 150);
    }
}

TEST(ScreenEdges, Level7LandingsAndClamps) {
    struct Case {
        int screen, x, y;
        bool enhanced;
        int screen_after, x_after, y_after, wait;
    };
    // Some rows cross an edge and land at a fixed spot, such as screen 12 to 13 at (48, 130), or
    // drop through the bottom, as screen 5 at y = 161 does to arrive at y = -10. The others stay
    // on their screen and are pushed back inside a limit that differs by screen: 265 on screen 5,
    // 30 on screen 6, 15 on screen 7 and 306 on screen 18.
    const Case cases[] = {
        {12, 296, 100, false, 13, 48, 130, 0},  {12, 300, 100, true, 13, 48, 130, 9},
        {8, 296, 100, false, 9, 6, 84, 0},      {5, 270, 100, false, 5, 265, 100, 0},
        {5, 100, 161, false, 6, 100, -10, 0},   {6, 10, 100, false, 6, 30, 100, 0},
        {7, 12, 100, false, 7, 15, 100, 0},     {3, 5, 100, false, 2, 285, 100, 0},
        {18, 310, 100, false, 18, 306, 100, 0},
    };
    for (const auto& c : cases) {
        auto s = on_screen(7, c.screen, c.x, c.y);
        // The enhanced look matters to the wait: its landing on screen 13 expects 9, the plain one
        // 0.
        s.enhanced = c.enhanced ? 1 : 0;
        check_screen_transition(s);
        EXPECT_EQ(s.screen, c.screen_after) << c.screen << "," << c.x;
        EXPECT_EQ(s.x, c.x_after) << c.screen << "," << c.x;
        EXPECT_EQ(s.y, c.y_after) << c.screen << "," << c.x;
        EXPECT_EQ(s.transition_wait, c.wait) << c.screen << "," << c.x;
    }
}

TEST(ScreenEdges, WarpEntrancesOfLevelsThreeAndSeven) {
    auto l3 = on_screen(3, 9, 115, 76);
    check_screen_transition(l3);
    EXPECT_EQ(l3.warp, 0);
    // Standing on the entrance is not enough; the same position starts the warp once down is held.
    // The start also lines the player up with the entrance, from x = 115 to 119.
    l3.input_down = 1;
    check_screen_transition(l3);
    EXPECT_EQ(l3.warp, kWarpStart);
    EXPECT_EQ(l3.x, 119);

    // This entrance is tried with 45 food and the monsters cleared as well as the down key. The
    // player is lined up here too, from 238 to 240.
    auto l7 = on_screen(7, 18, 238, 127);
    l7.food = 45;
    l7.input_down = 1;
    l7.monsters_cleared = 1;
    check_screen_transition(l7);
    EXPECT_EQ(l7.warp, kWarpStart);
    EXPECT_EQ(l7.x, 240);
}

TEST(Warp, FinishesOnTheLastPhase) {
    auto l3 = on_screen(3, 9, 119, 76);
    // 4003 is the phase that lets finish_warp complete; Level7ScreenNineLandsOnTen shows that 4002
    // is left alone even when warp_ready is set.
    l3.warp = 4003;
    l3.warp_ready = 1;
    finish_warp(l3);
    EXPECT_EQ(l3.warp, kWarpTarget);
    EXPECT_EQ(l3.screen, 10);
    EXPECT_EQ(l3.x, 100);
    EXPECT_EQ(l3.y, 159);
    EXPECT_EQ(l3.screen_changed, 1);
    // The same final phase ends the level when the warp was entered on level 7, screen 18, instead
    // of landing on another playable spot.
    auto l7 = on_screen(7, 18, 240, 127);
    l7.warp = 4003;
    l7.warp_ready = 1;
    finish_warp(l7);
    EXPECT_EQ(l7.level_done, 1);
    EXPECT_EQ(l7.screen, 19);
}

TEST(Caves, CaveLimitsOnLevelThreeAndElsewhere) {
    struct Case {
        int level, x, y;
        bool leaves;
        int x_after;
    };
    // Level 3 keeps the player between 85 and 183 and lets him out by height, at y = 151. Level 1
    // takes its right limit from the cave size, 224 - 8 = 216, and lets him out on the left at x =
    // 5, while 6 is still inside. An x_after of 40 is the return position set below.
    const Case cases[] = {{3, 200, 100, false, 183}, {3, 80, 100, false, 85}, {3, 85, 151, true, 40},
                          {1, 230, 100, false, 216}, {1, 5, 100, true, 40},   {1, 6, 100, false, 6}};
    for (const auto& c : cases) {
        auto s = on_screen(c.level, 102, c.x, c.y);
        // The size is looked up in the state's own tables by cave_id, so this index and the
        // cave_id below have to agree.
        s.tables.cave_sizes[2] = 224;
        s.in_cave = 1;
        s.cave_id = 2;
        s.cave_return_screen = 4;
        s.cave_return_x = 40;
        s.cave_return_y = 50;
        update_cave_limits(s);
        EXPECT_EQ(s.in_cave, c.leaves ? 0 : 1) << c.level << "," << c.x;
        EXPECT_EQ(s.x, c.x_after) << c.level << "," << c.x;
        if (c.leaves) {
            EXPECT_EQ(s.screen, 4);
            // This is the wait of the plain look; EnhancedLookWaitsLongerAfterLeaving expects 9
            // for the same exit.
            EXPECT_EQ(s.transition_wait, 2);
        }
    }
    // A cave number outside the table (a damaged save) is not used.
    auto bad = on_screen(1, 150, 400, 100);
    bad.in_cave = 1;
    bad.cave_id = 60;
    // An x of 400 is beyond any limit used above, so finding it unchanged shows that no limit was
    // worked out from the bad number.
    EXPECT_FALSE(update_cave_limits(bad));
    EXPECT_EQ(bad.x, 400);
}

TEST(SecretRooms, LiftAndExitJumpProfiles) {
    struct Case {
        int secret, profile_after_exit;
    };
    // The lift overwrites the jump profile with 127, so the exit has to write a new one, and which
    // one depends on the room: 34 after room 0, 31 after room 1.
    const Case cases[] = {{0, 34}, {1, 31}};
    for (const auto& c : cases) {
        auto s = on_screen(1, 100 + c.secret, 10, 139);
        s.in_secret = 1;
        s.secret_id = c.secret;
        s.secret_return_screen = 5;
        s.secret_return_x = 100;
        s.secret_return_y = 70;
        s.jump_profile = 34;
        // At y = 139 the first call lifts the player 20 rows to 119 and starts a jump at step 1.
        update_secret_room(s);
        EXPECT_EQ(s.y, 119);
        EXPECT_EQ(s.jump_profile, 127);
        EXPECT_EQ(s.jump_step, 1);
        EXPECT_EQ(s.secret_sign_high, 1);
        // The climb is skipped by setting y near the top of the room, where the next call takes
        // the player out.
        s.y = 29;
        update_secret_room(s);
        EXPECT_EQ(s.in_secret, 0);
        EXPECT_EQ(s.screen, 5);
        EXPECT_EQ(s.jump_profile, c.profile_after_exit);
        // This is the x held inside the room at the moment of leaving, not the return x of 100.
        EXPECT_EQ(s.secret_exit_x, 10);
        EXPECT_EQ(s.secret_id, -1);
    }
}

TEST(SecretRooms, Level1Entrances) {
    // The room screen is 100 plus the room number, so screen 14 leads to room 1. The return x is a
    // fixed 80, not the 104 at which the player went in.
    auto s = on_screen(1, 14, 104, 156);
    EXPECT_TRUE(check_l1_secret_entrances(s));
    EXPECT_EQ(s.screen, 101);
    EXPECT_EQ(s.y, 10);
    EXPECT_EQ(s.secret_return_x, 80);
    auto five = on_screen(1, 5, 104, 155);
    EXPECT_FALSE(check_l1_secret_entrances(five));
    // One row decides: at 155 the entrance does not react, at 156 it does.
    five.y = 156;
    EXPECT_TRUE(check_l1_secret_entrances(five));
    EXPECT_EQ(five.screen, 100);
}

TEST(Glider, Level5BoardingAndRelease) {
    // Boarding on screen 9 works without setting any food, unlike on screen 18, which has its own
    // test further down.
    auto s = on_screen(5, 9, 216, 19);
    update_l5_glider(s);
    EXPECT_EQ(s.gliding, 1);
    EXPECT_EQ(s.hurt_timer, 15);
    s.screen = 12;
    s.x = 60;
    s.y = 70;
    update_l5_glider(s);
    EXPECT_EQ(s.gliding, 0);
    EXPECT_EQ(s.glider_x, 60);
    // Once released, the glider moves on without the player: its x goes from 60 to 65, and its y
    // is 66, four rows above where he got off.
    update_l5_glider(s);
    EXPECT_EQ(s.glider_x, 65);
    EXPECT_EQ(s.glider_y, 66);
}

// The written steps: collisions start the entrance after the tick's own
// descent step, and the frame leaves the player alone while it runs.
TEST(CaveEntrance, TimelineFromTheTick) {
    // Whole ticks run here, so the player needs the floor this helper builds; with y = 100 its top
    // row is 129.
    auto s = testing::standing_state(100, 100);
    s.tables.cave_sizes[6] = 224;
    s.level = 1;
    core::Entity door;
    door.type = ObjectType::cave_entrance;
    door.x = 102;
    door.y = 100;
    door.visible = 0;
    // The door's counter carries the cave number: 6 selects cave_sizes[6] and leads to screen 106.
    door.counter = 6;
    s.entities = {door};
    const auto down = press(false, false, false, true, false);
    tick_once(s, down, false);  // tick N
    run_post_frame_steps(s);
    EXPECT_EQ(s.sprite, 44);
    // The entrance pulls the player from x = 100 to the door's 102, which is also the x saved for
    // the way back.
    EXPECT_EQ(s.x, 102);
    tick_once(s, down, false);  // N+1
    run_post_frame_steps(s);
    EXPECT_EQ(s.sprite, 45);
    tick_once(s, down, false);  // N+2
    run_post_frame_steps(s);
    EXPECT_EQ(s.sprite, 46);
    EXPECT_EQ(s.in_cave, 0);
    // The move inside belongs to this tick, and no post-frame steps run before the checks, so the
    // values are those the tick itself wrote.
    tick_once(s, down, false);  // N+3: inside
    EXPECT_EQ(s.in_cave, 1);
    EXPECT_EQ(s.screen, 106);
    EXPECT_EQ(s.x, 8);
    EXPECT_EQ(s.y, 139);
    EXPECT_EQ(s.cave_return_x, 102);
    EXPECT_EQ(s.screen_changed, 1);
}

TEST(CaveEntrance, WarpTargetOnScreenNineRequestsTheDescent) {
    auto s = on_screen(3, 9, 119, 76);
    s.enhanced = 1;
    // cave_entry packs two things into one number, the target times 4 plus a phase from 0 to 3.
    // Phase 3 is the last, so the next step arrives and sets the field back to 0.
    s.cave_entry = kWarpTarget * 4 + 3;
    s.warp_ready = 1;
    EXPECT_TRUE(tick_cave_descent(s));
    EXPECT_EQ(s.screen, 10);
    EXPECT_EQ(s.descent_request, 1);
    EXPECT_EQ(s.cave_entry, 0);
}

TEST(ForceDescent, DeveloperSwitchSatisfiesTheScreen17Conditions) {
    SimSwitches switches;
    switches.force_l3_descent = true;
    // Neither height nor monsters meet the descent rule here. The switch gets there by changing
    // the state, which is why food ends at 45 and y at 68, the values the ordinary rule asks for.
    auto s = on_screen(3, 17, 150, 100);
    s.monsters_cleared = 0;
    run_post_frame_steps(s, switches);
    EXPECT_EQ(s.screen, 18);
    EXPECT_EQ(s.food, 45);
    EXPECT_EQ(s.y, 68);
    // The same position without the switch has to stay on screen 17.
    auto untouched = on_screen(3, 17, 150, 100);
    run_post_frame_steps(untouched);
    EXPECT_EQ(untouched.screen, 17);
}

}  // namespace
}  // namespace quorlix::systems

namespace quorlix::systems {
namespace {

TEST(ScreenEdges, Level3TrunkScreensAndEdges) {
    struct Case {
        int screen, x, y;
        bool up;
        int screen_after, x_after, y_after;
        bool changed, done;
        int descent_request;
    };
    // The up key decides the climb: two rows stand at (150, -2) on screen 10 and just the one
    // holding it reaches screen 11. On screen 11 height matters too, since x = 95 at y = 40 is
    // pushed back to 100 while x = 80 at y = 30 enters the branch. Leaving screen 18 raises both
    // the change and the done flag, unlike level 1. Screen 0 has nothing before it, so its left
    // edge does nothing.
    const Case cases[] = {
        {10, 50, 100, false, 10, 100, 100, false, false, 0},  // clamped into the trunk
        {10, 150, -2, true, 11, 150, 164, true, false, 0},    // climbs up
        {10, 150, -2, false, 10, 150, -2, false, false, 0},
        {11, 95, 40, false, 11, 100, 40, false, false, 0},
        {11, 210, 140, false, 11, 204, 140, false, false, 0},
        {11, 80, 30, false, 12, 150, 50, true, false, 1},    // into the branch, with the descent
        {11, 150, 165, false, 10, 150, -1, true, false, 0},  // back down
        {12, 5, 100, false, 12, 10, 100, false, false, 0},
        {18, 10, 100, false, 18, 20, 100, false, false, 0},
        {18, 300, 100, false, 19, 300, 100, true, true, 0},
        {9, 280, 100, false, 9, 270, 100, false, false, 0},
        {4, 296, 100, false, 5, 6, 100, true, false, 0},
        {4, 5, 100, false, 3, 285, 100, true, false, 0},
        {0, 5, 100, false, 0, 5, 100, false, false, 0},
    };
    for (const auto& c : cases) {
        auto s = on_screen(3, c.screen, c.x, c.y);
        s.input_up = c.up ? 1 : 0;
        check_screen_transition(s);
        const std::string where =
            std::to_string(c.screen) + "," + std::to_string(c.x) + "," + std::to_string(c.y);
        EXPECT_EQ(s.screen, c.screen_after) << where;
        EXPECT_EQ(s.x, c.x_after) << where;
        EXPECT_EQ(s.y, c.y_after) << where;
        EXPECT_EQ(s.screen_changed, c.changed ? 1 : 0) << where;
        EXPECT_EQ(s.level_done, c.done ? 1 : 0) << where;
        // Of all the rows, just the step from screen 11 into 12 asks for a descent.
        EXPECT_EQ(s.descent_request, c.descent_request) << where;
    }
}

TEST(ScreenEdges, Level5GliderDriftAndEdges) {
    struct Case {
        int screen, x, y;
        bool gliding, pending;
        int screen_after, x_after, y_after;
        bool done;
    };
    // On screens 9 and 18 a gliding player drifts 3 right and 1 down per call, and the edge is
    // tested after the drift: 297 becomes 300 and stays, 298 becomes 301 and ends the level.
    // Screen 3 adds no drift. Arriving on screen 12 while gliding sets y to 70; on foot y is kept
    // at 50.
    const Case cases[] = {
        {9, 100, 50, true, false, 9, 103, 51, false},
        {18, 297, 50, true, false, 18, 300, 51, false},
        {18, 298, 50, true, false, 19, 301, 51, true},
        {11, 296, 50, true, false, 12, 6, 70, false},  // arriving on 12 while gliding
        {11, 296, 50, false, false, 12, 6, 50, false},
        {11, 296, 50, false, true, 11, 296, 50, false},  // another change is pending
        {3, 5, 100, true, false, 3, 5, 100, false},      // no way back while gliding
        {3, 5, 100, false, false, 2, 285, 100, false},
        {18, 296, 100, false, false, 18, 296, 100, false},
    };
    for (const auto& c : cases) {
        auto s = on_screen(5, c.screen, c.x, c.y);
        s.gliding = c.gliding ? 1 : 0;
        s.screen_changed = c.pending ? 1 : 0;
        check_screen_transition(s);
        const std::string where = std::to_string(c.screen) + "," + std::to_string(c.x);
        EXPECT_EQ(s.screen, c.screen_after) << where;
        EXPECT_EQ(s.x, c.x_after) << where;
        EXPECT_EQ(s.y, c.y_after) << where;
        EXPECT_EQ(s.level_done, c.done ? 1 : 0) << where;
    }
}

TEST(Warp, Level7ScreenNineLandsOnTen) {
    auto s = on_screen(7, 9, 119, 76);
    s.warp = 4003;
    s.warp_ready = 1;
    finish_warp(s);
    EXPECT_EQ(s.warp, kWarpTarget);
    EXPECT_EQ(s.screen, 10);
    EXPECT_EQ(s.x, 10);
    EXPECT_EQ(s.y, 131);
    EXPECT_EQ(s.level_done, 0);
    EXPECT_EQ(s.screen_changed, 1);
    // A warp one phase short of the end has to be left untouched, even though it is marked ready.
    auto early = on_screen(7, 9, 119, 76);
    early.warp = 4002;
    early.warp_ready = 1;
    finish_warp(early);
    EXPECT_EQ(early.warp, 4002);
    EXPECT_EQ(early.screen, 9);
}

TEST(Caves, EnhancedLookWaitsLongerAfterLeaving) {
    auto s = on_screen(1, 102, 5, 100);
    s.tables.cave_sizes[2] = 224;
    s.in_cave = 1;
    s.cave_id = 2;
    s.cave_return_screen = 4;
    s.enhanced = 1;
    // A jump in progress makes the reset to 0 visible; the player must not carry it out of the
    // cave.
    s.jump_step = 3;
    // The result is false although the player has just left, so a caller can't read the exit from
    // it and has to look at in_cave or screen_changed.
    EXPECT_FALSE(update_cave_limits(s));
    EXPECT_EQ(s.transition_wait, 9);
    EXPECT_EQ(s.jump_step, 0);
    EXPECT_EQ(s.cave_id, -1);
    EXPECT_EQ(s.screen_changed, 1);
}

TEST(Glider, Level5BoardingOnScreen18NeedsFood) {
    // On this screen boarding has a price of 45 food. With 44 the sprite and the timer have to
    // stay at 0 as well, so a refused boarding leaves no trace.
    for (int food : {44, 45}) {
        auto s = on_screen(5, 18, 141, 2);
        s.food = food;
        update_l5_glider(s);
        EXPECT_EQ(s.gliding, food == 45 ? 1 : 0);
        EXPECT_EQ(s.sprite, food == 45 ? 39 : 0);
        EXPECT_EQ(s.hurt_timer, food == 45 ? 39 : 0);
    }
}

}  // namespace
}  // namespace quorlix::systems
