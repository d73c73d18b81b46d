/*
 * Checks the player's half of the boss fights without a boss: jumping, the entry descent, walking,
 * the club, death and respawn. Nearly all tests go through tick, which runs update_boss_player and
 * then boss_weapon_step, and compare positions, sprites and counters after the pair. Phases are
 * often entered by setting their counters directly, since the counters alone tell the player code
 * what is going on.
 */
#include "systems/boss_player.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/boss_fixtures.h"

namespace quorlix::systems {
namespace {

using test::grounded_boss_player;

// The weapon step comes second, so the sprites and the attack phase checked after a tick are those
// left by both steps. A test that calls update_boss_player alone sees the state before the club
// has its say.
void tick(BossPlayerState& p, bool left, bool right, bool up, bool attack) {
    update_boss_player(p, left, right, up, attack);
    boss_weapon_step(p);
}

// The key tick only sets the step to 1. The rises 8, 8, 6 and 3 lift the player 25 pixels from 166
// to 141, the end tick holds that height, and falling adds 10 a tick until the last step is cut to
// 5 at the floor.
TEST(BossPlayer, FirstJumpRisesEightEightSixThreeAndFallsBackToTheFloor) {
    BossPlayerState p = grounded_boss_player();
    tick(p, false, false, true, false);
    EXPECT_EQ(p.jump_step, 1);
    EXPECT_EQ(p.y, 166);

    std::vector<int> ys;
    for (int i = 0; i < 8; ++i) {
        tick(p, false, false, false, false);
        ys.push_back(p.y);
        if (i == 3) {
            EXPECT_NE(p.jump_step, 0) << "still rising on the fourth tick";
        }
        if (i == 4) {
            EXPECT_EQ(p.jump_step, 0) << "the jump ends on the fifth tick";
        }
    }
    EXPECT_EQ(ys, (std::vector<int>{158, 150, 144, 141, 141, 151, 161, 166}));
    EXPECT_EQ(p.sfx_jump, 0) << "a jump of length 17 never asks for the apex sound";
    // The airborne sprite is still shown on the tick that reaches the floor.
    EXPECT_EQ(p.sprite, 3);
}

TEST(BossPlayer, HoldingUpOnTheLandingTickStartsTheNextJumpOnlyOnTheGround) {
    BossPlayerState p = grounded_boss_player();
    for (int i = 0; i < 9; ++i) tick(p, false, false, true, false);
    // Jump start, four rising ticks, the end tick, then three falling ticks reach the floor.
    EXPECT_EQ(p.y, 166);
    EXPECT_EQ(p.jump_step, 0);
    // The landing tick left the step at 0 although up was held; the jump starts one tick later,
    // when the player begins the tick on the floor.
    tick(p, false, false, true, false);
    EXPECT_EQ(p.jump_step, 1);
}

// All keys but right are held and the player is turned left beforehand, to show that the descent
// ignores input and forces the facing to the right. The sideways shift of 0 or 1 follows the
// lowest bit of the descent counter as it was before the tick.
TEST(BossPlayer, EntryDescentSinksToRow128ThenFallsToTheFloor) {
    BossPlayerState p = core::start_boss_player(2, 3, 0);
    p.facing_left = 1;
    for (int i = 0; i < 42; ++i) {
        const int before = p.descent;
        tick(p, true, false, true, true);
        EXPECT_EQ(p.sprite, 48);
        EXPECT_EQ(p.sprite_dx, before & 1);
        EXPECT_EQ(p.sprite_dy, -4);
        EXPECT_EQ(p.facing_left, 0);
        EXPECT_EQ(p.attack_phase, 0) << "the weapon step keeps the club down during the descent";
    }
    EXPECT_EQ(p.descent, 0);
    EXPECT_EQ(p.y, 128);
    EXPECT_EQ(p.hurt_timer, 39) << "invulnerability does not run during the descent";
    std::vector<int> ys;
    for (int i = 0; i < 5; ++i) {
        tick(p, false, false, false, false);
        ys.push_back(p.y);
    }
    // From 128 the fall takes three full steps of 10, then only 8, as the floor is at 166. The
    // hurt timer runs again here and loses five in these five ticks, 39 to 34.
    EXPECT_EQ(ys, (std::vector<int>{138, 148, 158, 166, 166}));
    EXPECT_EQ(p.safe_y, 166);
    EXPECT_EQ(p.hurt_timer, 34);
}

TEST(BossPlayer, WalkingStepsThroughTheWalkTables) {
    BossPlayerState p = grounded_boss_player(100);
    for (int f = 1; f <= 6; ++f) {
        const int x = p.x;
        tick(p, false, true, false, false);
        // The frame advances before the tables are read, so the first tick uses entry 1 and the
        // sixth wraps round to entry 0.
        const auto frame = static_cast<std::size_t>(f % 6);
        EXPECT_EQ(p.walk_frame, f % 6);
        EXPECT_EQ(p.sprite, core::kBossWalkSpr[frame]);
        EXPECT_EQ(p.sprite_dx, core::kBossWalkDx[frame]);
        EXPECT_EQ(p.x, x + core::kBossWalkXVel[frame]);
        EXPECT_EQ(p.safe_x, p.x);
    }
    // Turning about shows the turn sprite for one tick while the step still moves the player.
    const int x = p.x;
    tick(p, true, false, false, false);
    EXPECT_EQ(p.sprite, 28);
    EXPECT_EQ(p.facing_left, 1);
    // The loop ended on frame 0, so the turning tick uses entry 1, now with the sign reversed.
    EXPECT_EQ(p.x, x - core::kBossWalkXVel[1]);
    tick(p, true, true, false, false);  // both held: left wins
    EXPECT_EQ(p.sprite, core::kBossWalkSpr[2]);
    EXPECT_EQ(p.sprite_dx, -core::kBossWalkDx[2]);
}

TEST(BossPlayer, AirborneSteeringMovesSevenWhileJumpingAndFiveWhileFalling) {
    BossPlayerState p = grounded_boss_player(100);
    // A step other than 0 means the player is jumping, even with y still on the floor.
    p.jump_step = 5;
    update_boss_player(p, false, true, false, false);
    EXPECT_EQ(p.x, 107);
    BossPlayerState f = grounded_boss_player(100);
    // Above the floor with no jump running, the player counts as falling and is steered by 5
    // instead of 7.
    f.y = 100;
    update_boss_player(f, true, false, false, false);
    EXPECT_EQ(f.x, 95);
    EXPECT_EQ(f.facing_left, 1);
    EXPECT_EQ(f.sprite, 3);
    EXPECT_EQ(f.safe_y, 166) << "no safe position while falling";
}

// A swing lasts two ticks, and a held key starts the next one straight after. The second tick
// already shows phase 0 while the club is still drawn, so phase 0 alone does not mean the club is
// away; a weapon sprite of -1 does.
TEST(BossPlayer, HeldAttackSwingsEverySecondTickAndShowsTheClubRows) {
    BossPlayerState p = grounded_boss_player(100);
    struct Row {
        int attack_phase, sprite, sprite_dy, weapon, weapon_dx;
    };
    const std::vector<Row> expected{
        {1, 4, -1, 13, 14}, {0, 4, -7, 6, 20}, {1, 4, -1, 13, 14}, {0, 4, -7, 6, 20}};
    for (const Row& r : expected) {
        tick(p, false, false, false, true);
        EXPECT_EQ(p.attack_phase, r.attack_phase);
        EXPECT_EQ(p.sprite, r.sprite);
        EXPECT_EQ(p.sprite_dy, r.sprite_dy);
        EXPECT_EQ(p.weapon_sprite, r.weapon);
        EXPECT_EQ(p.weapon_dx, r.weapon_dx);
    }
    tick(p, false, false, false, false);
    EXPECT_EQ(p.weapon_sprite, -1);
    EXPECT_EQ(p.sprite, 0);
}

// The first tick walks 6 and pushes 5, 100 to 89; the second only pushes, 89 to 84, and leaves the
// walk frame at 1.
TEST(BossPlayer, SwingFacingLeftMirrorsTheClubAndPushesInsteadOfWalking) {
    BossPlayerState p = grounded_boss_player(100);
    p.facing_left = 1;
    tick(p, true, false, false, true);
    EXPECT_EQ(p.x, 100 - 6 - 5) << "the tick a swing starts still walks, then pushes 5";
    EXPECT_EQ(p.weapon_dx, -14);
    EXPECT_EQ(p.weapon_dy, -15);
    tick(p, true, false, false, true);
    EXPECT_EQ(p.x, 89 - 5) << "while the swing runs only the push moves the player";
    EXPECT_EQ(p.walk_frame, 1);
    EXPECT_EQ(p.weapon_dx, -20);
    // In the air the swing uses the airborne body rows.
    BossPlayerState a = grounded_boss_player(100);
    a.jump_step = 5;
    tick(a, false, false, false, true);
    EXPECT_EQ(a.sprite, core::kClubBody[2].sprite);
    EXPECT_EQ(a.sprite_dy, core::kClubBody[2].dy);
}

TEST(BossPlayer, DeathPlaysTheDeathSpritesThenTheSoulRisesAndRespawns) {
    BossPlayerState p = grounded_boss_player(100);
    // Differs from x so that the respawn place can be told from the place of death.
    p.safe_x = 150;
    // Phase and soul step are both set to 1, the same pair a deadly touch leaves in the L4 fight.
    p.death_phase = 1;
    p.soul_step = 1;
    p.timer = 20;
    std::vector<int> sprites;
    for (int i = 0; i < 8; ++i) {
        tick(p, false, false, false, false);
        sprites.push_back(p.sprite);
        EXPECT_EQ(p.sprite_dx, -5);
    }
    EXPECT_EQ(sprites, (std::vector<int>(core::kBossDeathSpr.begin(), core::kBossDeathSpr.end())));
    EXPECT_EQ(p.soul_x, 100);
    EXPECT_EQ(p.soul_y, 166);
    // Phases 1 to 8 play one death sprite each; 9 is the soul rising 4 pixels a tick from the
    // stored place of death.
    EXPECT_EQ(p.death_phase, 9);

    tick(p, false, false, false, false);
    EXPECT_EQ(p.sprite, 17);  // soul_step 1: bit 0 set
    EXPECT_EQ(p.y, 162);
    tick(p, false, false, false, false);
    EXPECT_EQ(p.sprite, 16);
    EXPECT_EQ(p.y, 158);

    int ticks = 0;
    while (p.death_phase != 0 && ticks < 100) {
        tick(p, false, false, false, false);
        ++ticks;
    }
    EXPECT_EQ(p.x, 150);
    EXPECT_EQ(p.y, 166);
    EXPECT_EQ(p.lives, 2);
    // The counter climbs from 20 and stops at 30. The respawn also grants 39 ticks of
    // invulnerability and puts the player at the last safe position.
    EXPECT_EQ(p.timer, 30);
    EXPECT_EQ(p.hurt_timer, 39);
    EXPECT_EQ(p.soul_step, 0);
}

// The soul is still at y 120, far from the top, so it is the attack key that ends the rise here.
TEST(BossPlayer, AttackDuringTheSoulRiseRespawnsAtOnce) {
    BossPlayerState p = grounded_boss_player(100);
    p.death_phase = 9;
    p.soul_step = 3;
    p.soul_x = 100;
    p.soul_y = 120;
    p.timer = 35;
    tick(p, false, false, false, true);
    EXPECT_EQ(p.death_phase, 0);
    EXPECT_EQ(p.lives, 2);
    EXPECT_EQ(p.timer, 35) << "the respawn counter stops growing above 29";
}

TEST(BossPlayer, RespawnWithNoLivesLeftLosesTheFightAndFreezesThePlayer) {
    BossPlayerState p = grounded_boss_player(100, 0);
    p.death_phase = 9;
    // So close to the top that the next 4 pixel step ends the rise and the respawn takes the last
    // life, 0 to -1.
    p.soul_y = 2;
    tick(p, false, false, false, false);
    EXPECT_EQ(p.lives, -1);
    // A copy of the lost state to compare with: held keys must change neither position nor timer
    // once lives are -1.
    const BossPlayerState frozen = p;
    tick(p, true, false, true, true);
    EXPECT_EQ(p.x, frozen.x);
    EXPECT_EQ(p.y, frozen.y);
    EXPECT_EQ(p.hurt_timer, frozen.hurt_timer);
    EXPECT_EQ(p.weapon_sprite, -1);
}

TEST(BossPlayer, HurtTimerCountsDownAndBlinks) {
    BossPlayerState p = grounded_boss_player();
    p.hurt_timer = 2;
    tick(p, false, false, false, false);
    EXPECT_EQ(p.hurt_timer, 1);
    EXPECT_EQ(p.hurt_blink, 1);
    tick(p, false, false, false, false);
    EXPECT_EQ(p.hurt_timer, 0);
    EXPECT_EQ(p.hurt_blink, 0);
    tick(p, false, false, false, false);
    EXPECT_EQ(p.hurt_blink, 0);
    // This is why other boss tests use 99 for a long invulnerability: it is the highest value that
    // still counts down.
    p.hurt_timer = 100;  // outside 1-99 it holds
    tick(p, false, false, false, false);
    EXPECT_EQ(p.hurt_timer, 100);
}

TEST(BossPlayer, DamagedCountersNeverIndexOutsideTheTables) {
    // The values lie below 0, just past the six walk entries, and close to the largest int, where
    // adding one still fits.
    for (int bad : {-7, -1, 6, 1000, 2147483646}) {
        BossPlayerState walker = grounded_boss_player(100);
        walker.walk_frame = bad;
        tick(walker, false, true, false, false);
        EXPECT_GE(walker.walk_frame, 0);
        EXPECT_LT(walker.walk_frame, 6);

        BossPlayerState swinger = grounded_boss_player(100);
        swinger.attack_phase = bad;
        tick(swinger, false, true, false, true);
        // Any phase other than 0 is treated as a running swing and lowered by one, even with
        // attack held: 1000 becomes 999 and -7 becomes -8.
        EXPECT_EQ(swinger.attack_phase, bad - 1);
    }
}

}  // namespace
}  // namespace quorlix::systems
