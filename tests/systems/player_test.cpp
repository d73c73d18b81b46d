/*
 * Drives update_player tick by tick and pins exact positions, sprites and counters for jumping,
 * falling, attacking, walking, dying, warping and climbing. A test builds a state, often a player
 * standing on a floor, sets the words that select a branch, and calls player_tick. The other
 * systems do not run here, so a change they would make between ticks, such as the attack
 * countdown, is written by hand. State carries over from tick to tick, which makes the sequence of
 * calls part of what is checked.
 */
#include "systems/player.h"

#include <gtest/gtest.h>

#include "systems/tick.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::systems {
namespace {

using testing::kIdle;
using testing::press;
using testing::standing_state;

// Player rule alone with the given latched inputs.
void player_tick(core::SystemsState& s, const core::FrameInputs& in) {
    // update_player takes nothing but the state, so the inputs have to be stored there before the
    // call.
    s.input_left = in.left;
    s.input_right = in.right;
    s.input_up = in.up;
    s.input_down = in.down;
    s.input_attack = in.attack;
    update_player(s);
}

TEST(Player, DefaultJumpRisesEightEightNineFourTwoThenFalls) {
    auto s = standing_state(100, 100);
    s.collision = {};
    testing::add_floor(s.collision, 129, 129);                // a thin floor
    // The arguments of press run left, right, up, down, attack. This first tick sets jump_step
    // without moving the player; the rise begins on the next one.
    player_tick(s, press(false, false, true, false, false));  // tick t: the jump starts
    EXPECT_EQ(s.jump_step, 1);
    EXPECT_EQ(s.y, 100);
    // The rises add up to 31, which takes y from 100 to 69 before the fall brings it to 79.
    const int rises[] = {8, 8, 9, 4, 2};
    for (int rise : rises) {
        const int before = s.y;
        player_tick(s, kIdle);
        EXPECT_EQ(before - s.y, rise);
        EXPECT_EQ(s.sprite, 3);
    }
    EXPECT_EQ(s.jump_step, 0);
    EXPECT_EQ(s.y, 69);
    player_tick(s, kIdle);
    EXPECT_EQ(s.y, 79);  // falls 10 pixels a tick
}

TEST(Player, LongJumpSoundsUnlessBoosted) {
    struct Case {
        int profile;
        bool sound;
        int profile_after;
    };
    // Profile 162 is the boosted one: it is silent and gives way to the saved profile 20 when the
    // jump ends. Profile 34 stays although 20 is saved, so the restore is not part of every jump.
    const Case cases[] = {{34, true, 34}, {162, false, 20}, {20, false, 20}};
    for (const auto& c : cases) {
        auto s = standing_state();
        s.jump_profile = c.profile;
        s.saved_jump_profile = 20;
        player_tick(s, press(false, false, true, false, false));
        player_tick(s, kIdle);
        EXPECT_EQ(s.sfx_jump != 0, c.sound) << c.profile;
        // The bound of 12 keeps a jump that never ends from hanging the test; the profile is
        // compared after the jump is over.
        for (int i = 0; i < 12 && s.jump_step != 0; ++i) player_tick(s, kIdle);
        EXPECT_EQ(s.jump_profile, c.profile_after) << c.profile;
    }
}

TEST(Player, LandsOnAFloorFourPixelsBelowInOneTick) {
    auto s = standing_state(100, 96);  // floor at row 126 + 4 = 130
    s.collision = {};
    testing::add_floor(s.collision, 129);
    player_tick(s, kIdle);
    // A free fall would cover 10 pixels and end at 106, inside the floor, so the drop is cut to
    // the 4 that are left.
    EXPECT_EQ(s.y, 100);
    EXPECT_EQ(s.sprite, 3);
    player_tick(s, kIdle);
    EXPECT_EQ(s.y, 100);
    EXPECT_EQ(s.safe_y, 100);
}

TEST(Player, OnPlatformNeverFallsNorRecordsSafePosition) {
    core::SystemsState s;  // empty bitmap: nothing is solid but row 199
    s.x = 70;
    s.y = 50;
    s.on_platform = 1;
    player_tick(s, kIdle);
    EXPECT_EQ(s.y, 50);
    // 40 and 100 are the defaults of a fresh state. The player stands at 70, 50, so recording a
    // safe position here would show in both words.
    EXPECT_EQ(s.safe_x, 40);
    EXPECT_EQ(s.safe_y, 100);
}

TEST(Player, HoldingAttackGivesOneSwing) {
    auto s = standing_state();
    player_tick(s, press(false, false, false, false, true));
    EXPECT_EQ(s.attack_phase, 2);
    EXPECT_EQ(s.sprite, 4);
    EXPECT_EQ(s.sprite_dy, -1);
    s.attack_phase = 0;  // the drawing pass counted it down
    // The button is still down from the first tick, so no new swing starts even though the phase
    // is back at 0. It takes the idle tick below to arm the attack again.
    player_tick(s, press(false, false, false, false, true));
    EXPECT_EQ(s.attack_phase, 0);
    player_tick(s, kIdle);
    player_tick(s, press(false, false, false, false, true));
    EXPECT_EQ(s.attack_phase, 2);
}

TEST(Player, TurningOnTheGroundShowsTurnSpriteAndMoves) {
    auto s = standing_state(100, 140);
    player_tick(s, press(true, false, false, false, false));
    // The turn sprite lasts for one tick but does not delay the walk: x drops by 6 in this tick
    // and again in the next.
    EXPECT_EQ(s.sprite, 134);
    EXPECT_EQ(s.facing_left, 1);
    EXPECT_EQ(s.walk_frame, 1);
    EXPECT_EQ(s.x, 94);
    player_tick(s, press(true, false, false, false, false));
    EXPECT_EQ(s.sprite, 96);
    EXPECT_EQ(s.sprite_dx, 5);
    EXPECT_EQ(s.x, 88);
}

TEST(Player, CorruptWalkFrameStillIndexesInsideTheTables) {
    auto s = standing_state();
    s.walk_frame = -7;
    player_tick(s, press(false, true, false, false, false));
    EXPECT_EQ(s.walk_frame, 0);  // (-7 + 1) wrapped into 0-5
    EXPECT_EQ(s.x, 104);
}

TEST(Player, RespawnClampsTheSafePosition) {
    struct Case {
        int safe_x;
        int x;
    };
    const Case cases[] = {{300, 285}, {286, 285}, {285, 285}, {2, 6}, {6, 6}};
    for (const auto& c : cases) {
        core::SystemsState s;
        // Phase 9 with soul_step 0 is the point where the respawn happens, so a single idle tick
        // is enough. The safe x is held to 6 through 285: 300 and 286 become 285, 2 becomes 6, and
        // the two limits themselves pass unchanged.
        s.death_phase = 9;
        s.soul_step = 0;
        s.safe_x = c.safe_x;
        s.safe_y = 90;
        s.timer = 5;
        player_tick(s, kIdle);
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, 90);
        EXPECT_EQ(s.lives, 2);
        EXPECT_EQ(s.energy, 10);
        EXPECT_EQ(s.hurt_timer, 39);
        EXPECT_EQ(s.timer, 15);
        EXPECT_EQ(s.death_phase, 0);
    }
}

TEST(Player, NoLivesLeftEndsTheGameWithoutMoving) {
    core::SystemsState s;
    s.x = 77;
    s.death_phase = 9;
    s.soul_step = 0;
    s.lives = 0;
    player_tick(s, kIdle);
    EXPECT_EQ(s.lives, -1);
    EXPECT_EQ(s.game_over, 1);
    // The move to the safe position is skipped; it would have put x at the default 40.
    EXPECT_EQ(s.x, 77);
}

TEST(Player, DeathAnimationSoulRiseAndAttackToRespawn) {
    auto s = standing_state(120, 100);
    s.death_phase = 1;
    s.soul_step = 1;
    for (int phase = 1; phase <= 8; ++phase) {
        player_tick(s, kIdle);
        // Phases count from 1 and the sprite table from 0. The tick shows the sprite of the phase
        // it starts in and then advances, so eight ticks use up phases 1 to 8.
        EXPECT_EQ(s.sprite, kDeathSpr[static_cast<std::size_t>(phase - 1)]);
        EXPECT_EQ(s.sprite_dx, -5);
    }
    EXPECT_EQ(s.soul_x, 120);
    player_tick(s, kIdle);  // the soul rises
    EXPECT_EQ(s.sprite, 39);
    EXPECT_EQ(s.soul_y, 96);
    EXPECT_EQ(s.death_phase, 9);
    // The respawn tests above get here through soul_step 0; in this one the attack press does it
    // during phase 9.
    player_tick(s, press(false, false, false, false, true));  // attack respawns at once
    EXPECT_EQ(s.death_phase, 0);
    EXPECT_EQ(s.lives, 2);
}

TEST(Player, WarpAnimationOnLevelsThreeAndSeven) {
    core::SystemsState s;
    s.level = 3;
    s.warp = 4001;
    player_tick(s, kIdle);
    EXPECT_EQ(s.sprite, 44);
    EXPECT_EQ(s.warp, 4002);
    player_tick(s, kIdle);
    player_tick(s, kIdle);
    EXPECT_EQ(s.sprite, 46);
    // After three ticks the warp is 4003, not 4004: the animation stops there and warp_ready
    // reports it.
    EXPECT_EQ(s.warp, 4003);
    EXPECT_EQ(s.warp_ready, 1);
    // Elsewhere a positive warp is a countdown.
    core::SystemsState t;
    t.level = 1;
    t.warp = 3;
    player_tick(t, kIdle);
    EXPECT_EQ(t.warp, 2);
    EXPECT_EQ(t.warp_blink, 1);
}

TEST(Player, ClimbingMovesFourPixelsAndAlternatesSprites) {
    auto s = standing_state();
    s.climbing = 1;
    player_tick(s, press(false, false, true, false, false));
    // Up takes 4 from y and down gives it back, 140 to 136 to 140, while the sprite changes on
    // both ticks.
    EXPECT_EQ(s.y, 136);
    EXPECT_EQ(s.sprite, 16);
    player_tick(s, press(false, false, false, true, false));
    EXPECT_EQ(s.y, 140);
    EXPECT_EQ(s.sprite, 15);
}

}  // namespace
}  // namespace quorlix::systems
