/*
 * Drives the L4 boss fight tick by tick through update_l4_boss_frame and checks what it does to
 * the player and boss states. Tests place both by hand, and a walking boss moves 6 pixels before
 * its contact tests, so coordinates are picked for the position after that step. The tests that
 * follow the energy bar read the energy first, run the update, then pass the old value to
 * l4_post_render, which reports the drained columns and the win.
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
using test::kAttack;
using test::kJump;
using test::kNoKeys;

// The spring lifts by 15 and the jump adds its own rise of 8, so the first tick takes y from 166
// to 151 and on to 143. The counter then runs 2, 3, 0 with the same 23 pixels each tick, which
// ends at 143 - 69 = 74.
TEST(BossL4, SpringboardStartsALongJumpThatAsksForTheApexSoundAtOnce) {
    BossPlayerState p = grounded_boss_player(150);
    L4BossState b;
    b.boss_x = 0;  // well away from the player
    b.dir_left = 1;
    update_l4_boss_frame(p, b, kNoKeys);
    EXPECT_EQ(b.spring, 1);
    EXPECT_EQ(p.jump_length, 40);
    EXPECT_EQ(p.sfx_jump, 1) << "set in the tick the spring fires";
    EXPECT_EQ(p.y, 151 - 8);
    EXPECT_EQ(p.jump_step, 5);
    std::vector<int> springs;
    for (int i = 0; i < 3; ++i) {
        // Cleared by hand so that a request found after the update can only come from that tick.
        p.sfx_jump = 0;
        update_l4_boss_frame(p, b, kNoKeys);
        springs.push_back(b.spring);
        EXPECT_EQ(p.sfx_jump, 0);
    }
    EXPECT_EQ(springs, (std::vector<int>{2, 3, 0}));
    EXPECT_EQ(p.y, 143 - 3 * (15 + 8));
}

// Both positions lie just outside the spring, so the jump key starts an ordinary jump of length 17
// instead of the spring's 40.
TEST(BossL4, SpringNeedsTheFloorAndItsRange) {
    for (int x : {139, 165}) {
        BossPlayerState p = grounded_boss_player(x);
        L4BossState b;
        b.boss_x = 0;
        b.dir_left = 1;
        update_l4_boss_frame(p, b, kJump);
        EXPECT_EQ(b.spring, 0);
        EXPECT_EQ(p.jump_length, 17);
        // The key tick plus six more run past the end of a normal jump, which is over on its sixth
        // tick.
        for (int i = 0; i < 6; ++i) update_l4_boss_frame(p, b, kNoKeys);
        EXPECT_EQ(p.sfx_jump, 0) << "a normal jump never asks for the apex sound";
    }
}

// Places the boss walking left and the player just out of its reach, facing it,
// and swings once; returns whether the swing hit.
bool swing_at_boss(BossPlayerState& p, L4BossState& b) {
    b.boss_x = 150;
    b.dir_left = 1;
    b.turn_anim = 0;
    // An offset of 100 lies between two limits: touching a boss that walks left kills up to 89
    // pixels to its right, while a swing reaches up to 144. The swing therefore lands without
    // costing the player a life.
    p.x = 144 + 100;  // the boss walks to 144 before the test
    p.facing_left = 1;
    // Phase 0 lets the attack key start a fresh swing on every call.
    p.attack_phase = 0;
    update_l4_boss_frame(p, b, kAttack);
    const bool hit = b.hit_flag != 0;
    // Cleared after reading, so the next call cannot report this hit again.
    b.hit_flag = 0;
    return hit;
}

// Each hit takes 2 from 317 until 22 hits leave 273; the 23rd takes only 1 and stops at 272. That
// is 45 columns in all. The last hit starts the ride-off at phase 1, and the fight counts as won
// only at phase 100.
TEST(BossL4, TwentyThreeHitsBeatTheBossThenTheRideOffReachesPhase100) {
    BossPlayerState p = grounded_boss_player();
    L4BossState b;
    std::vector<int> energies;
    std::vector<int> drained;
    int hits = 0;
    // The limit of 30 ends the loop if the boss never leaves phase 0.
    while (b.phase == 0 && hits < 30) {
        const int before = b.energy;
        ASSERT_TRUE(swing_at_boss(p, b));
        ++hits;
        energies.push_back(b.energy);
        EXPECT_EQ(b.stun, 6);
        EXPECT_EQ(p.death_phase, 0);
        const BossPostRender post = l4_post_render(b, before);
        // The drained range is inclusive at both ends, so the first hit, 317 to 315, adds columns
        // 316 and 317.
        for (int c = post.drain_first; c <= post.drain_last; ++c) drained.push_back(c);
        EXPECT_FALSE(post.won);
    }
    EXPECT_EQ(hits, 23);
    EXPECT_EQ(energies[0], 315);
    EXPECT_EQ(energies[20], 275);
    EXPECT_EQ(energies[21], 273);
    EXPECT_EQ(energies[22], 272);
    EXPECT_EQ(drained.size(), 45U);
    EXPECT_EQ(drained.front(), 316);
    EXPECT_EQ(drained.back(), 273);  // the hit from 273 drains column 273
    EXPECT_EQ(b.phase, 1);
    EXPECT_EQ(p.y, 166);
    EXPECT_EQ(p.facing_left, 0);
    EXPECT_EQ(p.x, 220) << "clamped to 20-220 for the ride-off";

    std::vector<int> phases;
    bool won = false;
    for (int t = 0; t < 500 && !won; ++t) {
        const int x = p.x;
        update_l4_boss_frame(p, b, test::boss_keys(true, false, true, true));  // inputs are ignored
        EXPECT_EQ(p.x, x);
        // Stores a phase only when it changes, so the list gives the order of phases however long
        // each one lasts.
        if (phases.empty() || phases.back() != b.phase) phases.push_back(b.phase);
        won = l4_post_render(b, b.energy).won;
    }
    EXPECT_TRUE(won);
    EXPECT_EQ(phases, (std::vector<int>{1, 2, 3, 100}));
    EXPECT_EQ(p.y, 119);
    EXPECT_GE(b.boss_x, 361);
}

// Measured from the boss after its step, a hit needs a starting x 76 to 144 pixels to the right
// when it walks left, or 56 to 109 to the left when it walks right, with the player facing it. For
// height, a start at 121 falls to 131 and hits, while 120 falls to 130 and misses.
TEST(BossL4, SwingHitsOnlyInsideTheBoxInFrontOfTheWalkingBoss) {
    struct Case {
        int dir_left, facing_left, x, y;
        bool hit;
    };
    // The boss walks 6 pixels before the test: from 106 to 100 walking left, from 150 to 156
    // walking right. A player above 166 falls 10 pixels before the test.
    const Case cases[] = {
        {1, 1, 175, 166, false}, {1, 1, 176, 166, true}, {1, 1, 244, 166, true},  {1, 1, 245, 166, false},
        {1, 0, 200, 166, false}, {1, 1, 200, 121, true}, {1, 1, 200, 120, false}, {0, 0, 46, 166, false},
        {0, 0, 47, 166, true},   {0, 0, 100, 166, true}, {0, 0, 101, 166, false}, {0, 1, 70, 166, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dir_left) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
        BossPlayerState p = grounded_boss_player(c.x);
        p.y = c.y;
        p.facing_left = static_cast<std::uint8_t>(c.facing_left);
        L4BossState b;
        b.boss_x = c.dir_left != 0 ? 106 : 150;
        b.dir_left = c.dir_left;
        update_l4_boss_frame(p, b, kAttack);
        EXPECT_EQ(b.hit_flag != 0, c.hit);
        EXPECT_EQ(b.energy, c.hit ? 315 : 317);
        EXPECT_EQ(b.stun, c.hit ? 6 : 0);
    }
}

// With the boss at 106 after its step, the lift takes players 21 to 59 pixels behind it, x 47 to
// 85.
TEST(BossL4, RideOffLiftsThePlayerOnlyBehindTheBossWalkingRight) {
    struct Case {
        int dir_left, x;
        bool lifted;
    };
    // The boss walks from 100 to 106 (right) or 94 (left) before the test.
    const Case cases[] = {{0, 46, false}, {0, 47, true}, {0, 85, true}, {0, 86, false}, {1, 60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dir_left) + " " + std::to_string(c.x));
        BossPlayerState p = grounded_boss_player(c.x);
        L4BossState b;
        b.phase = 1;
        b.boss_x = 100;
        b.dir_left = c.dir_left;
        update_l4_boss_frame(p, b, kNoKeys);
        EXPECT_EQ(b.phase, c.lifted ? 2 : 1);
        EXPECT_EQ(p.y, 166) << "the lift starts on the next tick";
    }
}

// Five steps of 8 bring 166 down to 126. A sixth would give 118, so it stops at 119, and the same
// tick moves on to phase 3.
TEST(BossL4, LiftTakesThePlayerUpEightATickTo119) {
    BossPlayerState p = grounded_boss_player(100);
    L4BossState b;
    b.phase = 2;
    std::vector<int> ys;
    while (b.phase == 2) {
        update_l4_boss_frame(p, b, kNoKeys);
        ys.push_back(p.y);
    }
    EXPECT_EQ(ys, (std::vector<int>{158, 150, 142, 134, 126, 119}));
    EXPECT_EQ(b.phase, 3);
}

// Crossing the left wall puts the boss back at 10 and turns it round. It stands there until the
// turn counter is back at 0, and the next tick walks it to 16.
TEST(BossL4, BossTurnsAtTheWallsAndStandsWhileTurning) {
    BossPlayerState p = grounded_boss_player(270);
    // Keeps the player invulnerable for these few ticks, since the timer loses only one a tick.
    p.hurt_timer = 99;
    L4BossState b;
    b.boss_x = -5;
    b.dir_left = 1;
    std::vector<int> xs, turns;
    for (int i = 0; i < 4; ++i) {
        update_l4_boss_frame(p, b, kNoKeys);
        xs.push_back(b.boss_x);
        turns.push_back(b.turn_anim);
    }
    EXPECT_EQ(xs, (std::vector<int>{10, 10, 10, 16}));
    EXPECT_EQ(turns, (std::vector<int>{2, 3, 0, 0}));
    EXPECT_EQ(b.dir_left, 0);

    L4BossState r;
    r.boss_x = 265;
    update_l4_boss_frame(p, r, kNoKeys);
    EXPECT_EQ(r.boss_x, 240);
    EXPECT_EQ(r.dir_left, 1);
}

// The reach is lopsided and flips with the walking direction: from 24 pixels left to 89 right of a
// boss walking left, from 77 left to 49 right of one walking right.
TEST(BossL4, TouchingTheBossKillsAPlayerWhoIsNotInvulnerable) {
    struct Case {
        int dir_left, player_x, hurt_timer;
        bool dies;
    };
    // The boss walks 6 pixels before the test: from 106 to 100 walking left, to 112 walking right.
    const Case cases[] = {{1, 76, 0, true},   {1, 75, 0, false},  {1, 189, 0, true},
                          {1, 190, 0, false}, {0, 35, 0, true},   {0, 34, 0, false},
                          {0, 161, 0, true},  {0, 162, 0, false}, {1, 100, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player_x);
        BossPlayerState p = grounded_boss_player(c.player_x);
        p.hurt_timer = c.hurt_timer;
        L4BossState b;
        b.boss_x = 106;
        b.dir_left = c.dir_left;
        update_l4_boss_frame(p, b, kNoKeys);
        EXPECT_EQ(p.death_phase == 1, c.dies);
        EXPECT_EQ(p.soul_step == 1, c.dies);
    }
}

// The range runs from the new energy plus one to the old energy, so 300 to 297 drains 298, 299 and
// 300. An unchanged energy drains nothing.
TEST(BossL4, PostRenderDrainsTheColumnsLostThisTick) {
    L4BossState b;
    b.energy = 297;
    const BossPostRender r = l4_post_render(b, 300);
    EXPECT_EQ(r.drain_first, 298);
    EXPECT_EQ(r.drain_last, 300);
    EXPECT_FALSE(l4_post_render(b, 297).drains());
    b.phase = 100;
    EXPECT_TRUE(l4_post_render(b, 297).won);
}

TEST(BossL4, PostRenderStepDispatchesByFightKind) {
    L2BossState l2;
    L4BossState l4;
    L6BossState l6;
    l4.energy = 297;
    l6.energy = 300;
    // The stun serves as a marker: the post-render step of this fight lowers it by one, so its
    // value tells whether that step ran.
    l6.stun = 2;
    const BossPostRender r4 = boss_post_render_step(4, l2, l4, l6, 300, 300);
    EXPECT_EQ(r4.drain_first, 298);
    EXPECT_EQ(l6.stun, 2) << "only the fight of the kind is stepped";
    EXPECT_FALSE(boss_post_render_step(6, l2, l4, l6, 300, 300).drains());
    EXPECT_EQ(l6.stun, 1);
    // A kind without a boss step gives an empty result, neither a win nor a drain.
    const BossPostRender none = boss_post_render_step(3, l2, l4, l6, 317, 317);
    EXPECT_FALSE(none.won);
    EXPECT_FALSE(none.drains());
}

}  // namespace
}  // namespace quorlix::systems
