/*
 * Pins down the rules of the L2 boss fight to the exact pixel and tick: the swing and push-back
 * near the boss, the energy bar, and the runners that cross the arena. Tests set player and boss
 * state by hand and run a few updates, so that a rule is seen alone. An update moves the fight on
 * and l2_post_render then steps the jaw and arm and takes energy; the drain test calls both in
 * that order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/rng.h"
#include "systems/boss_fights.h"
#include "systems/boss_post_render.h"
#include "tests/support/boss_fixtures.h"

namespace quorlix::systems {
namespace {

using test::grounded_boss_player;
using test::kAttack;
using test::kNoKeys;

// One tick drawing from a generator at its first state, with the spawn log off.
void l2_step(BossPlayerState& p, L2BossState& b, const core::BossInputs& in) {
    // Each call starts the generator afresh, so repeated steps see the same first draws; a test
    // that follows the sequence has to call update_l2_boss_frame with its own generator.
    core::Rng rng;
    L2SpawnLog log;
    update_l2_boss_frame(p, b, in, rng, log);
}

// A fight where no runner will enter for a long time.
L2BossState quiet_l2() {
    L2BossState b;
    b.spawn_cooldown = 1'000'000;
    return b;
}

TEST(BossL2, HitAndPushBackDependOnTheStartingX) {
    struct Case {
        int x;
        bool hit;
        bool dies;
    };
    // A swing hits from x 97 to 128, and from 121 on the player is pushed back 20 pixels and dies.
    // The starting x counts, not the place after the push: 129 ends at 109, inside the hit range,
    // and still misses.
    const Case cases[] = {{96, false, false}, {97, true, false}, {120, true, false},
                          {121, true, true},  {128, true, true}, {129, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("x " + std::to_string(c.x));
        BossPlayerState p = grounded_boss_player(c.x);
        p.attack_phase = 1;  // a swing that started on the previous tick
        L2BossState b = quiet_l2();
        l2_step(p, b, kNoKeys);
        EXPECT_EQ(b.hit_flag != 0, c.hit);
        EXPECT_EQ(b.jaw, c.hit ? 1 : 0);
        EXPECT_EQ(b.arm, c.hit ? 1 : 0);
        EXPECT_EQ(p.killed != 0, c.dies);
        EXPECT_EQ(p.death_phase, c.dies ? 2 : 0);  // the player rule already ran death phase 1
        EXPECT_EQ(p.x, c.x >= 121 ? c.x - 20 : c.x);
    }
}

TEST(BossL2, NoHitWhileTheJawMovesFacingLeftOrOffTheFloor) {
    BossPlayerState p = grounded_boss_player(100);
    p.attack_phase = 1;
    L2BossState b = quiet_l2();
    // x 100 is well inside the hit range, so only the moving jaw can stop this hit; below, only
    // facing left can.
    b.jaw = 2;
    l2_step(p, b, kNoKeys);
    EXPECT_EQ(b.hit_flag, 0);

    BossPlayerState left = grounded_boss_player(100);
    left.attack_phase = 1;
    left.facing_left = 1;
    L2BossState b2 = quiet_l2();
    l2_step(left, b2, kNoKeys);
    EXPECT_EQ(b2.hit_flag, 0);
}

TEST(BossL2, PushBackSparesAnInvulnerablePlayer) {
    BossPlayerState p = grounded_boss_player(130);
    // At 130 the push would kill; a running hurt_timer prevents the death but not the 20 pixels.
    p.hurt_timer = 5;
    L2BossState b = quiet_l2();
    l2_step(p, b, kNoKeys);
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.death_phase, 0);
}

TEST(BossL2, FortyFiveHitsDrainTheBarFrom317To272AndWin) {
    // From x 100 swings reach the boss without the push-back that starts at 121. Runners are kept
    // out because knocking one away also sets hit_flag and would spoil the count.
    BossPlayerState p = grounded_boss_player(100);
    L2BossState b = quiet_l2();
    int hits = 0;
    bool won = false;
    std::vector<int> drained;
    for (int t = 0; t < 400 && !won; ++t) {
        l2_step(p, b, kAttack);
        if (b.hit_flag != 0 && b.energy > 272) ++hits;  // a swing at 272 still lands, but costs nothing
        // Cleared by hand so that a hit is not counted again on a later tick.
        b.hit_flag = 0;
        const BossPostRender post = l2_post_render(b);
        for (int c = post.drain_first; c <= post.drain_last; ++c) drained.push_back(c);
        won = post.won;
    }
    EXPECT_TRUE(won);
    EXPECT_EQ(hits, 45);
    EXPECT_EQ(b.energy, 272);
    ASSERT_EQ(drained.size(), 45U);
    EXPECT_EQ(drained.front(), 316);
    EXPECT_EQ(drained.back(), 272);
    EXPECT_EQ(p.death_phase, 0);
}

TEST(BossL2, PostRenderStepsJawAndArmAndTakesOnePointAfterTheNextTick) {
    L2BossState b;
    b.jaw = 1;
    b.arm = 1;
    // The first call only moves the jaw from 1 to 2; the second returns it to 0 and takes the
    // point, 317 to 316. The arm runs longer, from 1 up to 5 and then to 0, over five calls.
    BossPostRender r = l2_post_render(b);
    EXPECT_EQ(b.jaw, 2);
    EXPECT_EQ(b.arm, 2);
    EXPECT_FALSE(r.drains());
    r = l2_post_render(b);
    EXPECT_EQ(b.jaw, 0);
    EXPECT_EQ(b.energy, 316);
    EXPECT_EQ(r.drain_first, 316);
    EXPECT_EQ(r.drain_last, 316);
    EXPECT_EQ(b.drain_pending, 0);
    l2_post_render(b);
    l2_post_render(b);
    EXPECT_EQ(b.arm, 5);
    l2_post_render(b);
    EXPECT_EQ(b.arm, 0);

    L2BossState beaten;
    beaten.energy = 272;
    beaten.jaw = 2;
    r = l2_post_render(beaten);
    EXPECT_EQ(beaten.energy, 272) << "never below the bar's first column";
    EXPECT_FALSE(r.drains());
}

TEST(BossL2, StompTimerRestartsFromTheGeneratorAfter54) {
    core::Rng rng;
    L2SpawnLog log;
    BossPlayerState p = grounded_boss_player();
    // With no runner due, the timer's draw is the first one taken, which gives 16 + 20 = 36.
    L2BossState b = quiet_l2();
    b.stomp_timer = 53;
    update_l2_boss_frame(p, b, kNoKeys, rng, log);
    EXPECT_EQ(b.stomp_timer, 54);
    update_l2_boss_frame(p, b, kNoKeys, rng, log);
    EXPECT_EQ(b.stomp_timer, 346 % 30 + 20);  // the generator's first draw is 346
}

TEST(BossL2, RunnersEnterFromTheDrawsOneAtATime) {
    // A second copy of the state replays the draws in the order side, animation, cooldown.
    // Comparing the states at the end shows that the update made just these three, so an extra
    // draw fails here.
    std::uint32_t mirror = 777;
    core::Rng rng{777};
    L2SpawnLog log;
    BossPlayerState p = grounded_boss_player(100);
    L2BossState b;
    update_l2_boss_frame(p, b, kNoKeys, rng, log);
    const bool from_left = core::rng_draw(mirror) % 100 < 51;
    const int anim = core::rng_draw(mirror) % 4;
    const int cooldown = core::rng_draw(mirror) % 10 + 30;
    EXPECT_EQ(b.runners[0].state, 1);
    EXPECT_EQ(b.runners[0].x, from_left ? -40 : 360);
    EXPECT_EQ(b.runners[0].dir_left, from_left ? 0 : 1);
    EXPECT_EQ(b.runners[0].anim, anim);
    EXPECT_EQ(b.spawn_cooldown, cooldown);
    EXPECT_EQ(b.runners[1].state, 0);
    EXPECT_EQ(rng.state, mirror);
}

TEST(BossL2, RunnersWaitForTheEndOfTheDescent) {
    BossPlayerState p = core::start_boss_player(2, 3, 0);
    L2BossState b;
    l2_step(p, b, kNoKeys);
    EXPECT_EQ(b.runners[0].state, 0);
}

TEST(BossL2, RunnerIsKnockedAwayByASwingStartedThisTick) {
    // The runner first moves 4 pixels to 80, 20 ahead of the player. That is within the club's
    // reach but also close enough to run the player down, so the swing has to win. Once knocked,
    // the runner flies 16 pixels a tick.
    BossPlayerState p = grounded_boss_player(60);
    L2BossState b = quiet_l2();
    b.runners[0] = L2Runner{1, 1, 84, 0, 0, 0.0F};  // runs left into the club
    l2_step(p, b, kAttack);
    EXPECT_EQ(b.runners[0].state, 2);
    EXPECT_EQ(b.runners[0].dir_left, 0);
    EXPECT_EQ(b.hit_flag, 1);
    EXPECT_EQ(p.death_phase, 0);
    l2_step(p, b, kNoKeys);
    EXPECT_EQ(b.runners[0].x, 80 + 16);
}

TEST(BossL2, RunnerRunsDownAnUnarmedPlayer) {
    BossPlayerState p = grounded_boss_player(60);
    L2BossState b = quiet_l2();
    // Animation frame 3 wraps to 0. Runners are tested after the player rule, so the death phase
    // is still 1 at the end of this tick, where a push-back death shows 2.
    b.runners[0] = L2Runner{1, 1, 84, 3, 0, 0.0F};
    l2_step(p, b, kNoKeys);
    EXPECT_EQ(b.runners[0].anim, 0);
    EXPECT_EQ(p.death_phase, 1);
    EXPECT_EQ(p.killed, 1);
    // A killed player is safe from the others until the respawn.
    b.runners[1] = L2Runner{1, 0, 40, 0, 0, 0.0F};
    l2_step(p, b, kNoKeys);
    EXPECT_EQ(p.death_phase, 2);
}

TEST(BossL2, ClubAndRunDownBoxesAroundThePlayer) {
    struct Case {
        int facing_left, y, rx, hurt_timer, killed;
        bool attack;
        bool knocked;
        bool dies;
    };
    // The player stands at x 100; rx is the runner's x after its move. A player above 166
    // falls 10 pixels before the test.
    const Case cases[] = {
        // The club reaches 4-39 pixels ahead facing right, 1-35 behind x facing left, at y 135-173.
        {0, 166, 103, 99, 0, true, false, false},
        {0, 166, 104, 99, 0, true, true, false},
        {0, 166, 139, 99, 0, true, true, false},
        {0, 166, 140, 99, 0, true, false, false},
        {1, 166, 64, 99, 0, true, false, false},
        {1, 166, 65, 99, 0, true, true, false},
        {1, 166, 99, 99, 0, true, true, false},
        {1, 166, 100, 99, 0, true, false, false},
        {0, 125, 120, 99, 0, true, true, false},
        {0, 124, 120, 99, 0, true, false, false},
        {0, 173, 120, 99, 0, true, true, false},
        {0, 174, 120, 99, 0, true, false, false},
        // An unarmed player is run down within 29 pixels at y 155-173, unless protected.
        {0, 166, 70, 0, 0, false, false, false},
        {0, 166, 71, 0, 0, false, false, true},
        {0, 166, 129, 0, 0, false, false, true},
        {0, 166, 130, 0, 0, false, false, false},
        {0, 144, 100, 0, 0, false, false, false},
        {0, 145, 100, 0, 0, false, false, true},
        {0, 173, 100, 0, 0, false, false, true},
        {0, 174, 100, 0, 0, false, false, false},
        {0, 166, 100, 2, 0, false, false, false},
        {0, 166, 100, 1, 0, false, false, true},  // the last protected tick runs out before the runners move
        {0, 166, 100, 0, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("facing_left " + std::to_string(c.facing_left) + " y " + std::to_string(c.y) + " rx " +
                     std::to_string(c.rx));
        BossPlayerState p = grounded_boss_player(100);
        p.facing_left = static_cast<std::uint8_t>(c.facing_left);
        p.y = c.y;
        // The club rows use 99 so that a miss cannot turn into a death; in the other rows 2 still
        // protects for this tick and 1 does not.
        p.hurt_timer = c.hurt_timer;
        p.killed = c.killed;
        L2BossState b = quiet_l2();
        // Starts 4 pixels to the right because the runner moves left by 4 before the test.
        b.runners[0] = L2Runner{1, 1, c.rx + 4, 0, 0, 0.0F};
        l2_step(p, b, c.attack ? kAttack : kNoKeys);
        EXPECT_EQ(b.runners[0].x, c.rx);
        EXPECT_EQ(b.runners[0].state, c.knocked ? 2 : 1);
        // The player at x 100 is also within reach of the boss, yet a missed runner leaves
        // hit_flag at 0: a swing counts against runners in its first tick, against the boss only
        // from the next.
        EXPECT_EQ(b.hit_flag != 0, c.knocked);
        if (c.knocked) {
            EXPECT_EQ(b.runners[0].dir_left, c.facing_left);
        }
        EXPECT_EQ(p.death_phase == 1 && p.killed == 1, c.dies);
    }
}

TEST(BossL2, RunnersLeaveAtTheArenaEdges) {
    struct Case {
        L2Runner runner;
        int state_after;
    };
    // A runner leaves once its move takes it past -100 or 400; the limits themselves are still
    // inside. Running covers 4 pixels, so -96 stays and -97 goes; a knocked runner covers 16, so
    // its rows turn between -84 and -85.
    const Case cases[] = {
        {{1, 1, -96, 0, 0, 0.0F}, 1}, {{1, 1, -97, 0, 0, 0.0F}, 0}, {{1, 0, 396, 0, 0, 0.0F}, 1},
        {{1, 0, 397, 0, 0, 0.0F}, 0}, {{2, 1, -84, 0, 0, 0.0F}, 2}, {{2, 1, -85, 0, 0, 0.0F}, 0},
        {{2, 0, 384, 0, 0, 0.0F}, 2}, {{2, 0, 385, 0, 0, 0.0F}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.runner.state) + " x " + std::to_string(c.runner.x));
        BossPlayerState p = grounded_boss_player(150);
        p.hurt_timer = 99;
        L2BossState b = quiet_l2();
        b.runners[0] = c.runner;
        l2_step(p, b, kNoKeys);
        EXPECT_EQ(b.runners[0].state, c.state_after);
    }
}

TEST(BossL2, SpawnLogPrintsEachEntryWhenAskedFor) {
    // A fresh process, so nothing else the test program prints mixes in.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if two entries were counted. Zeroing spawn_cooldown makes the
    // second runner due at once, and the pattern accepts either side because the draw decides it.
    EXPECT_EXIT(
        {
            core::Rng rng;
            L2SpawnLog log{true};
            BossPlayerState p = grounded_boss_player(60);
            L2BossState b;
            update_l2_boss_frame(p, b, kNoKeys, rng, log);
            b.spawn_cooldown = 0;
            update_l2_boss_frame(p, b, kNoKeys, rng, log);
            std::exit(log.right + log.left == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "\\[L2-spawn\\] (left |RIGHT)  running: right=[0-9] left=[0-9] \\([0-9]+% right\\)\n"
        "\\[L2-spawn\\] (left |RIGHT)  running: right=[0-9] left=[0-9] \\([0-9]+% right\\)\n");
}

TEST(BossL2, SpawnLogIsQuietWithoutItsSwitch) {
    BossPlayerState p = grounded_boss_player(60);
    L2BossState b;
    b.spawn_cooldown = 0;
    ::testing::internal::CaptureStderr();
    l2_step(p, b, kNoKeys);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(b.runners[0].state, 0);  // a runner did enter
    EXPECT_EQ(printed, "");
}

TEST(BossL2, SpawnLogLinePrintsSixtyFourBitCounts) {
    // The share is right over the total as a whole number: 3 of 4 gives 75, 1 of 3 gives 33. The
    // 6000000000 below does not fit in 32 bits, so a narrower type would print a wrong count.
    EXPECT_EQ(format_l2_spawn_line(true, 3, 1), "[L2-spawn] RIGHT  running: right=3 left=1 (75% right)\n");
    EXPECT_EQ(format_l2_spawn_line(false, 1, 2), "[L2-spawn] left   running: right=1 left=2 (33% right)\n");
    EXPECT_EQ(format_l2_spawn_line(true, 6'000'000'000ULL, 2'000'000'000ULL),
              "[L2-spawn] RIGHT  running: right=6000000000 left=2000000000 (75% right)\n");
}

}  // namespace
}  // namespace quorlix::systems
