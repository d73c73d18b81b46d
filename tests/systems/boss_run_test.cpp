/*
 * Checks a boss tick as three calls: step applies the keys and the kind's rules,
 * step_after_drawing books what the step did, and end_turn counts the tick and tells whether the
 * fight is won or lost. Tests that play whole ticks keep that order, because each later call reads
 * what the step changed in the fight. Other tests call end_boss_tick on a bare BossFight and pass
 * the bar edges themselves, which fixes drained columns, countdowns and win rules by hand. The
 * rest cover the landing marker, the forced ride-off and two victory scenes.
 */
#include "systems/boss_run.h"

#include <gtest/gtest.h>

#include <climits>
#include <string_view>
#include <vector>

#include "core/rng.h"
#include "systems/boss_fights.h"
#include "tests/support/boss_fixtures.h"

namespace quorlix::systems {
namespace {

BossRun run_of(int kind, BossRunOptions options = {}) {
    return BossRun(make_boss_fight(kind, 3, 0), options);
}

// Returns a reference because a test both raises the flag and checks that it was cleared. A kind
// other than 2 or 4 lands on l6, so pass a fight of kind 2, 4 or 6.
std::uint8_t& hit_flag(BossFight& f) {
    return f.kind == 2 ? f.l2.hit_flag : f.kind == 4 ? f.l4.hit_flag : f.l6.hit_flag;
}

TEST(BossRun, StepRunsTheKindsRulesOnTheFight) {
    BossRun run = run_of(2);
    run.step(test::kNoKeys);
    EXPECT_EQ(run.fight().player.y, -36);  // the entry descent
    EXPECT_EQ(run.fight().l2.stomp_timer, 41);
    EXPECT_EQ(run.tick(), 0);  // counted only when the turn ends
    run.step_after_drawing();
    EXPECT_EQ(run.end_turn(), BossTurnEnd{});
    EXPECT_EQ(run.tick(), 1);
}

// The previous positions are the smooth sub-frames' starting points: kept
// only when the loop draws them.
TEST(BossRun, PreviousPositionsAreCopiedBeforeTheStepOnlyWhenSmooth) {
    for (const bool smooth : {false, true}) {
        BossRunOptions o;
        o.smooth = smooth;
        BossRun run = run_of(4, o);
        run.fight().player = test::grounded_boss_player(100);
        // 7 and 9 match neither current position, so finding them unchanged after the step proves
        // that nothing was copied.
        run.fight().player.prev_x = 7;
        run.fight().l4.prev_boss_x = 9;
        run.step(test::boss_keys(false, true, false, false));
        EXPECT_EQ(run.fight().player.prev_x, smooth ? 100 : 7) << smooth;
        EXPECT_EQ(run.fight().l4.prev_boss_x, smooth ? 180 : 9) << smooth;
        // The player has left 100, so a smooth prev_x of 100 must have been taken before the step;
        // a later copy would hold the new x.
        EXPECT_NE(run.fight().player.x, 100);
    }
}

TEST(BossRun, EachRaisedSoundIsReportedOnce) {
    for (int kind : {2, 4, 6}) {
        BossFight f = make_boss_fight(kind, 3, 0);
        EXPECT_EQ(end_boss_tick(f, 317, 317).sounds, BossSounds{}) << kind;
        hit_flag(f) = 1;
        f.player.sfx_jump = 1;
        const BossTickReport r = end_boss_tick(f, 317, 317);
        EXPECT_TRUE(r.sounds.hit) << kind;
        EXPECT_TRUE(r.sounds.jump_apex) << kind;
        EXPECT_EQ(r.sounds.names(), (std::vector<std::string_view>{"SFX_HIT", "SFX_JUMP_APEX"}));
        EXPECT_EQ(hit_flag(f), 0);
        EXPECT_EQ(f.player.sfx_jump, 0);
        // Reporting cleared both flags; one left up would repeat its sound on the next tick.
        EXPECT_EQ(end_boss_tick(f, 317, 317).sounds, BossSounds{}) << kind;
    }
}

TEST(BossRunEndTick, LevelFourListsEveryColumnTheStepTookInRisingOrder) {
    BossFight f = make_boss_fight(4, 3, 0);
    f.l4.energy = 297;
    // For level 4 the second argument is the bar edge before the step. With 297 left and an edge
    // of 300, the lost columns run from 297 + 1 to 300.
    BossTickReport r = end_boss_tick(f, 300, 317);
    EXPECT_FALSE(r.won);
    EXPECT_EQ(r.drain_first, 298);
    EXPECT_EQ(r.drain_last, 300);
    EXPECT_EQ(f.drained_columns, (std::vector<int>{298, 299, 300}));

    f.l4.energy = 295;
    r = end_boss_tick(f, 297, 317);
    // The list grows over the ticks: 296 and 297 go behind the earlier three, so the order rises
    // within a tick, not over the whole list.
    EXPECT_EQ(f.drained_columns, (std::vector<int>{298, 299, 300, 296, 297}));
    EXPECT_FALSE(r.won);

    f.l4.phase = 100;
    // The edge passed equals the energy, 295, so nothing drains; phase 100 is what makes the fight
    // won.
    r = end_boss_tick(f, 295, 317);
    EXPECT_TRUE(r.won);
    EXPECT_FALSE(r.drains());
}

TEST(BossRunEndTick, LevelTwoJawCostsOneColumnAtTheNextTickAndStopsAtTheBeatenEdge) {
    BossFight f = make_boss_fight(2, 3, 0);
    f.l2.jaw = 1;
    f.l2.arm = 4;
    // The loss takes two ticks: the first moves jaw from 1 to 2 and arm from 4 to 5, the second
    // clears both and takes the column.
    end_boss_tick(f, 317, 317);
    EXPECT_EQ(f.l2.jaw, 2);
    EXPECT_EQ(f.l2.arm, 5);
    EXPECT_TRUE(f.drained_columns.empty());
    const BossTickReport r = end_boss_tick(f, 317, 317);
    EXPECT_EQ(f.l2.jaw, 0);
    EXPECT_EQ(f.l2.arm, 0);
    EXPECT_EQ(f.l2.energy, 316);
    // Level 2 records the energy left after the loss, 316, whereas level 4 starts its list one
    // above the energy left.
    EXPECT_EQ(f.drained_columns, std::vector<int>{316});
    EXPECT_EQ(r.drain_first, 316);
    EXPECT_EQ(r.drain_last, 316);

    f.l2.energy = 272;
    f.l2.jaw = 2;
    f.l2.won = 1;
    EXPECT_TRUE(end_boss_tick(f, 317, 317).won);
    EXPECT_EQ(f.l2.energy, 272);
    EXPECT_EQ(f.drained_columns, std::vector<int>{316});
}

TEST(BossRunEndTick, LevelSixCountsTheHitReactionDownAndIsWonByItsFlag) {
    BossFight f = make_boss_fight(6, 3, 0);
    f.l6.stun = 2;
    f.l6.energy = 315;
    EXPECT_FALSE(end_boss_tick(f, 317, 317).won);
    EXPECT_EQ(f.l6.stun, 1);
    EXPECT_EQ(f.drained_columns, (std::vector<int>{316, 317}));
    f.l6.won = 1;
    EXPECT_TRUE(end_boss_tick(f, 317, 315).won);
}

// A hit in the game's own order: the step takes the energy, the end of the
// tick drains what the step took.
TEST(BossRunEndTick, TheBarEdgeBeforeTheStepIsTheRunsOwn) {
    BossRun run = run_of(4);
    run.fight().player = test::grounded_boss_player(244);
    run.fight().player.facing_left = 1;
    run.fight().l4.boss_x = 150;
    run.fight().l4.dir_left = 1;
    run.step(test::kAttack);
    const int edge = bar_edge(run.fight());
    ASSERT_LT(edge, core::kBossEnergyFull);
    // No edge is passed in, so the run must have kept the one from before the step. Read now, the
    // edge would equal the energy and nothing would drain.
    const BossTickReport r = run.step_after_drawing();
    EXPECT_EQ(r.drain_first, edge + 1);
    EXPECT_EQ(r.drain_last, core::kBossEnergyFull);
    EXPECT_TRUE(r.sounds.hit);
}

// The hurt pose lasts six ticks whole: a countdown that ran twice a tick
// (in the step and again after the drawing) would halve the flash.
TEST(BossRun, LevelFourStunCountsDownOncePerTickUntilItEnds) {
    BossRun run = run_of(4);
    run.fight().player = test::grounded_boss_player(244);
    run.fight().player.facing_left = 1;
    run.fight().l4.boss_x = 150;
    run.fight().l4.dir_left = 1;
    std::vector<int> stuns;
    core::BossInputs in = test::kAttack;
    for (int t = 0; t < 9; ++t) {
        run.step(in);
        in = test::kNoKeys;  // one swing, then the fight goes on untouched
        run.step_after_drawing();
        run.end_turn();
        // Read after the whole tick, so the tick of the hit itself gives 6, and a second countdown
        // per tick would show as steps of two.
        stuns.push_back(run.fight().l4.stun);
    }
    EXPECT_EQ(stuns, (std::vector<int>{6, 5, 4, 3, 2, 1, 0, 0, 0}));
    EXPECT_EQ(run.fight().l4.energy, 315) << "one hit only";
}

TEST(BossRunEndTurn, ForcedWinAndRideOffAtTheirTicksAndLostWhenTheLivesRunOut) {
    BossRunOptions o;
    o.force_win = 3;
    o.force_l4_rideoff = 2;
    BossRun run = run_of(4, o);
    run.fight().player.x = 300;
    std::vector<BossTurnEnd> ends;
    for (int t = 0; t < 3; ++t) {
        run.step_after_drawing();
        ends.push_back(run.end_turn());
        // force_l4_rideoff = 2 acts on the second turn, t = 1, and force_win = 3 on the third, so
        // both count turns from one.
        EXPECT_EQ(run.fight().l4.phase, t >= 1 ? 1 : 0) << t;
    }
    EXPECT_EQ(run.fight().player.x, 220);
    EXPECT_EQ(ends, (std::vector<BossTurnEnd>{{false, false}, {false, false}, {true, false}}));

    BossRun six = run_of(6, o);
    six.fight().player.lives = -1;
    EXPECT_EQ(six.end_turn(), (BossTurnEnd{false, true}));
    six.fight().l4.phase = 0;
    six.end_turn();
    EXPECT_EQ(six.fight().l4.phase, 0);  // only level 4 rides off
}

TEST(BossLandingMarker, StartsWhenTheDescentEndsAndRisesUntilGone) {
    core::BossPlayerState p = test::grounded_boss_player(90);
    p.y = 128;
    p.descent = 0;
    LandingMarker m;
    step_landing_marker(m, false, 1, p);
    EXPECT_FALSE(m.active);  // the classic look has none
    step_landing_marker(m, true, 0, p);
    EXPECT_FALSE(m.active);  // the descent ended earlier
    p.death_phase = 1;
    step_landing_marker(m, true, 1, p);
    EXPECT_FALSE(m.active);  // not while dying
    p.death_phase = 0;
    // descent was 1 before the step and is 0 now. That change starts the marker, 34 above the
    // player's y: 128 - 34 = 94.
    step_landing_marker(m, true, 1, p);
    ASSERT_TRUE(m.active);
    EXPECT_EQ(m.x, 90);
    EXPECT_EQ(m.y, 94);
    EXPECT_EQ(m.prev_y, 94);
    int ticks = 0;
    while (m.active) {
        step_landing_marker(m, true, 0, p);
        ++ticks;
        if (m.active) {
            EXPECT_EQ(m.prev_y - m.y, 8);
        }
    }
    // 94 rises 8 a tick to -74 (21 moves), and the next tick it is gone.
    EXPECT_EQ(ticks, 22);
}

// The run moves the marker after its step in the Enhanced look only.
TEST(BossLandingMarker, TheRunStartsItWhenItsDescentEnds) {
    for (const bool enhanced : {false, true}) {
        BossRunOptions o;
        o.enhanced = enhanced;
        BossRun run = run_of(6, o);
        int started_at = -1;
        for (int t = 0; t < 60 && started_at < 0; ++t) {
            run.step(test::kNoKeys);
            // Read before step_after_drawing, so the marker must have started inside step. t
            // counts from 0, hence 41 for the 42nd step.
            if (run.marker().active) started_at = t;
            run.step_after_drawing();
            run.end_turn();
        }
        EXPECT_EQ(started_at, enhanced ? 41 : -1);  // the descent's 42 ticks
    }
}

// Forced far right, the ride-off could never reach its second phase; brought
// back into the beaten boss's range it runs to its end.
TEST(BossForcedRideOff, ThePlayerIsBroughtWithinReachAndTheRideOffEnds) {
    for (int x : {280, 248, 150, 10}) {
        BossFight f = make_boss_fight(4, 3, 0);
        f.player = test::grounded_boss_player(x);
        force_l4_rideoff(f);
        EXPECT_EQ(f.l4.phase, 1);
        EXPECT_GE(f.player.x, 20);
        EXPECT_LE(f.player.x, 220);
        int ticks = 0;
        while (f.l4.phase < 100 && ticks < 2000) {
            update_l4_boss_frame(f.player, f.l4, test::kNoKeys);
            ++ticks;
        }
        EXPECT_EQ(f.l4.phase, 100) << x;
    }
}

TEST(BossVictory, LevelTwoCountsEighteenPictures) {
    BossRun run = run_of(2);
    std::vector<int> shown;
    while (run.next_l2_victory_frame()) shown.push_back(run.victory_tick());
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kL2VictoryFrames));
    for (int n = 0; n < kL2VictoryFrames; ++n) EXPECT_EQ(shown[static_cast<std::size_t>(n)], n);
    EXPECT_FALSE(run.next_l2_victory_frame());
    EXPECT_EQ(run.victory_tick(), 17);
}

// The fall from row 100: 15 ticks of 4 pixels (104 .. 160), then 30 ticks
// on the floor; the boss's frame moves on every fourth tick.
TEST(BossVictory, LevelSixFallsThenStandsThirtyTicks) {
    struct Case {
        int start_y;
        int falling;
    };
    // A fall goes on while y is under 160 and may pass it: 159 takes one step to 163, and 166 is
    // not lifted back to 160.
    for (const Case c : {Case{100, 15}, Case{166, 0}, Case{160, 0}, Case{159, 1}}) {
        BossRun run = run_of(6);
        run.fight().player.y = c.start_y;
        run.fight().l6.landing_count = 7;  // the scene starts its own counters
        run.begin_l6_victory();
        EXPECT_EQ(run.fight().l6.won, 1);
        EXPECT_EQ(run.fight().l6.landing_count, 0);
        int ticks = 0;
        int falls = 0;
        int y = c.start_y;
        while (!run.l6_victory_done() && ticks < 200) {
            const BossRun::Fall fall = run.step_l6_victory();
            EXPECT_EQ(fall.from, y) << c.start_y << " " << ticks;
            if (fall.to != fall.from) {
                EXPECT_EQ(fall.to, fall.from + 4);
                ++falls;
            }
            y = fall.to;
            EXPECT_EQ(run.fight().player.y, y);
            ++ticks;
            // Ticks 4 to 7 show frame 1; at tick 16 (16 / 4 = 4, 4 % 4 = 0) the cycle starts over.
            EXPECT_EQ(run.fight().l6.victory_frame, ticks / 4 % 4) << ticks;
        }
        EXPECT_EQ(falls, c.falling) << c.start_y;
        // The floor ticks start after the fall, so row 100 takes 15 + 30 = 45 ticks.
        EXPECT_EQ(ticks, c.falling + 30) << c.start_y;
        EXPECT_EQ(run.fight().l6.won, 100);
        EXPECT_EQ(run.fight().l6.landing_count, 30);
    }
}

}  // namespace
}  // namespace quorlix::systems
