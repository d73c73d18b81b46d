/*
 * Checks the L6 boss, which is driven by a frame counter: the frame decides when its punch hurts
 * and when it can be hit. update_l6_boss_frame steps the frame unless a stun holds it, and
 * l6_post_render counts that stun down, so a hit boss moves on only when both run each tick,
 * update first. Most tests set frame, stun and player position directly, then run a single tick.
 * The spring tests cover the long jump that brings the player up to hitting height.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "systems/boss_fights.h"
#include "systems/boss_post_render.h"
#include "tests/support/boss_fixtures.h"

namespace quorlix::systems {
namespace {

using test::grounded_boss_player;
using test::kNoKeys;

// A player inside the reach of both punch frames (17: x 101-129; 18: y 121-129, x 93-149).
BossPlayerState player_in_punch_reach() {
    // x 110 lies within both boxes, and y 125 within the narrow band of frame 18. The spot is also
    // above the spring, which fires only at y 166, so nothing but the punch acts on the player.
    BossPlayerState p = grounded_boss_player(110);
    p.y = 125;
    return p;
}

struct PunchTick {
    int frame;
    bool hurt;
};

std::vector<PunchTick> run_punch(bool slow_punch, int ticks) {
    // The boss lives through the whole run, so its frame and any repeat count carry over from tick
    // to tick.
    L6BossState b;  // frame 15, the one before the punch
    std::vector<PunchTick> seen;
    for (int i = 0; i < ticks; ++i) {
        // A new player each tick, because one who was hurt would stay in its death phase and make
        // every later tick look like a hit.
        BossPlayerState p = player_in_punch_reach();
        update_l6_boss_frame(p, b, kNoKeys, slow_punch);
        seen.push_back({b.boss_frame, p.death_phase > 0});
    }
    return seen;
}

TEST(BossL6, SlowPunchShowsEachFrameTwiceAndOnlyFrames17And18Hurt) {
    // Five punch frames at two ticks each take 10 ticks; the eleventh shows that 21 follows.
    const std::vector<PunchTick> seen = run_punch(true, 11);
    std::vector<int> frames;
    for (const PunchTick& t : seen) {
        frames.push_back(t.frame);
        EXPECT_EQ(t.hurt, t.frame == 17 || t.frame == 18) << "frame " << t.frame;
    }
    EXPECT_EQ(frames, (std::vector<int>{16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21}));
}

TEST(BossL6, WithoutSlowPunchEachFrameLastsOneTick) {
    std::vector<int> frames;
    for (const PunchTick& t : run_punch(false, 6)) frames.push_back(t.frame);
    EXPECT_EQ(frames, (std::vector<int>{16, 17, 18, 19, 20, 21}));
}

// The player stands at 250, beyond the reach of both punch frames, so only the frame step matters.
TEST(BossL6, FrameCycleSkipsFromThirtyOneBackToSeven) {
    BossPlayerState p = grounded_boss_player(250);
    L6BossState b;
    b.boss_frame = 31;
    update_l6_boss_frame(p, b, kNoKeys, false);
    EXPECT_EQ(b.boss_frame, 7);
}

// Frame 17 hurts x 101 to 129 on the floor, and x 179 only at y 39 or higher up. Frame 18 hurts x
// 93 to 149 within y 121 to 129. Each limit is tried with the last value inside and the first one
// outside.
TEST(BossL6, EachPunchFrameHurtsInsideItsBoxAndSeventeenReachesHighPlayersFurtherRight) {
    struct Case {
        int frame, x, y;
        bool hurt;
    };
    const Case cases[] = {{17, 101, 166, true},  {17, 100, 166, false}, {17, 129, 166, true},
                          {17, 130, 166, false}, {17, 179, 39, true},   {17, 179, 40, false},
                          {17, 180, 39, false},  {18, 93, 125, true},   {18, 92, 125, false},
                          {18, 149, 125, true},  {18, 150, 125, false}, {18, 120, 121, true},
                          {18, 120, 120, false}, {18, 120, 129, true},  {18, 120, 130, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame) + " " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        BossPlayerState p = grounded_boss_player(c.x);
        p.y = c.y;
        L6BossState b;
        b.boss_frame = c.frame;
        // No post-render step runs here to lower the stun, so the update tests the very frame set
        // above.
        b.stun = 1;  // holds the frame
        update_l6_boss_frame(p, b, kNoKeys, false);
        EXPECT_EQ(p.death_phase > 0, c.hurt);
    }
}

// The frame column is the value before the update, which steps it on by one. Starting at 14 gives
// 15 and can be hit, 15 gives 16 where the punch begins, and 20 gives 21 where it is over.
TEST(BossL6, HitNeedsAHighPlayerRightOf183AndABossThatIsNotPunching) {
    struct Case {
        int x, y, frame;
        bool hit;
    };
    const Case cases[] = {{183, 49, 10, true}, {182, 49, 10, false}, {183, 50, 10, false},
                          {200, 0, 14, true},  {200, 0, 15, false},  {200, 0, 20, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " frame " + std::to_string(c.frame));
        BossPlayerState p = grounded_boss_player(c.x);
        p.y = c.y;
        p.attack_phase = 1;  // a swing that started on the previous tick
        L6BossState b;
        b.boss_frame = c.frame;
        update_l6_boss_frame(p, b, kNoKeys, false);
        EXPECT_EQ(b.hit_flag != 0, c.hit);
        if (c.hit) {
            EXPECT_EQ(b.energy, 315);
            // A hit forces frame 19 and a stun of 3, whatever frame the boss was on.
            EXPECT_EQ(b.boss_frame, 19);
            EXPECT_EQ(b.stun, 3);
        }
    }
}

// The stun is 3, 2 and 1 at the first three updates, which hold frame 19. The third post-render
// step brings it to 0, so the fourth update moves to 20.
TEST(BossL6, StunHoldsTheHitFrameWhileThePostRenderStepCountsItDown) {
    L6BossState b;
    b.boss_frame = 19;
    b.stun = 3;
    b.energy = 315;
    std::vector<int> frames;
    for (int i = 0; i < 5; ++i) {
        BossPlayerState p = grounded_boss_player(250);
        const int before = b.energy;
        update_l6_boss_frame(p, b, kNoKeys, false);
        frames.push_back(b.boss_frame);
        EXPECT_FALSE(l6_post_render(b, before).drains());
    }
    EXPECT_EQ(frames, (std::vector<int>{19, 19, 19, 20, 21}));
}

TEST(BossL6, TwentyThreeHitsWin) {
    BossPlayerState p = grounded_boss_player(200);
    L6BossState b;
    int hits = 0;
    bool won = false;
    std::vector<int> drained;
    while (!won && hits < 30) {
        p.y = 30;
        p.attack_phase = 1;
        // The previous hit left frame 19 and a stun, so both are reset to a state in which the
        // boss can be hit.
        b.boss_frame = 10;
        b.stun = 0;
        const int before = b.energy;
        update_l6_boss_frame(p, b, kNoKeys, false);
        ASSERT_EQ(b.hit_flag, 1);
        b.hit_flag = 0;
        ++hits;
        const BossPostRender post = l6_post_render(b, before);
        for (int c = post.drain_first; c <= post.drain_last; ++c) drained.push_back(c);
        // This fight has no ride-off: the post-render step reports the win as soon as the energy
        // is 272.
        won = post.won;
    }
    EXPECT_EQ(hits, 23);
    EXPECT_EQ(b.energy, 272);
    EXPECT_EQ(drained.size(), 45U);
    EXPECT_EQ(drained.back(), 273);
}

TEST(BossL6, SpringLaunchesALongJumpThatReachesTheBoss) {
    BossPlayerState p = grounded_boss_player(110);
    // Invulnerable for the whole flight: the timer loses one a tick and the test runs at most 23
    // ticks.
    p.hurt_timer = 99;
    L6BossState b;
    b.boss_frame = 7;
    update_l6_boss_frame(p, b, kNoKeys, false);
    // The counter already shows 2 after the launching tick, so the spring is done one tick sooner
    // than in the L4 fight, which shows 1 here.
    EXPECT_EQ(b.spring, 2);
    EXPECT_EQ(p.jump_length, 70);
    EXPECT_EQ(p.sfx_jump, 1);
    EXPECT_EQ(p.y, 151 - 8);
    update_l6_boss_frame(p, b, kNoKeys, false);
    EXPECT_EQ(b.spring, 3);
    EXPECT_EQ(p.y, 143 - 15 - 8);
    update_l6_boss_frame(p, b, kNoKeys, false);
    EXPECT_EQ(b.spring, 0);

    bool hit = false;
    // Holding right and attack steers the player towards x 183 while swinging again and again; the
    // loop stops at the first hit.
    for (int i = 0; i < 20 && !hit; ++i) {
        update_l6_boss_frame(p, b, test::boss_keys(false, true, false, true), false);
        hit = b.hit_flag != 0;
    }
    EXPECT_TRUE(hit);
    EXPECT_LE(p.y, 49);
    EXPECT_GE(p.x, 183);
}

// The spring covers x 100 to 124 and needs y exactly 166, so one pixel above the floor is enough
// to miss it. A player marked as killed does not set it off either.
TEST(BossL6, SpringFiresOnlyForAPlayerStandingOnIt) {
    struct Case {
        int x, y, killed;
        bool fires;
    };
    const Case cases[] = {{99, 166, 0, false},  {100, 166, 0, true},  {124, 166, 0, true},
                          {125, 166, 0, false}, {110, 165, 0, false}, {110, 166, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " killed " + std::to_string(c.killed));
        BossPlayerState p = grounded_boss_player(c.x);
        p.y = c.y;
        p.killed = c.killed;
        p.hurt_timer = 99;
        L6BossState b;
        b.boss_frame = 7;
        update_l6_boss_frame(p, b, kNoKeys, false);
        EXPECT_EQ(b.spring, c.fires ? 2 : 0);
        EXPECT_EQ(p.jump_length, c.fires ? 70 : 17);
    }
}

// A y above -25 on the screen is first set to -25, then the push takes 15, which gives -40 again.
// Without the first step the result would be -55. The counter going from 1 to 2 shows that the
// push did run.
TEST(BossL6, SpringPushRaisesAVeryHighPlayerToMinus25First) {
    BossPlayerState p = grounded_boss_player(200, -1);  // a frozen player: only the spring moves it
    p.y = -40;
    L6BossState b;
    b.spring = 1;
    update_l6_boss_frame(p, b, kNoKeys, false);
    EXPECT_EQ(p.y, -40);
    EXPECT_EQ(b.spring, 2);
}

}  // namespace
}  // namespace quorlix::systems
