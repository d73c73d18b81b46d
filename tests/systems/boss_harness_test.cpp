/*
 * Checks the boss fight harness, which plays a fight from a list of key inputs and prints its
 * state tick by tick. The tests either run a whole script and look at the trace or the outcome, or
 * set a fight's fields by hand and step it. The long random fights use fixed seeds, so a failure
 * can be repeated.
 */
#include "systems/boss_harness.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/rng.h"
#include "tests/support/boss_fixtures.h"

namespace quorlix::systems {
namespace {

using core::BossInputs;

std::vector<BossInputs> repeat(const BossInputs& in, int ticks) {
    return std::vector<BossInputs>(ticks, in);
}

// Builds a new harness for each call, so nothing carries over between two runs of the same script.
std::string run_script(int kind, const std::vector<BossInputs>& script, BossOutcome* outcome = nullptr) {
    BossHarness h = make_boss_harness(kind, 3, 0);
    std::ostringstream out;
    const BossOutcome o = run_boss_script(h, script, out);
    if (outcome != nullptr) *outcome = o;
    return out.str();
}

TEST(BossHarness, RejectsAnUnknownFightKind) {
    for (int kind : {0, 1, 3, 5, 7, -2}) EXPECT_THROW(make_boss_harness(kind, 3, 0), std::invalid_argument);
}

TEST(BossHarness, PrintsOneLinePerTickStartingWithTheDescent) {
    // The player comes down 4 pixels a tick, from y -36 to -28, while stomp counts up by one.
    const std::string out = run_script(2, repeat(test::kNoKeys, 3));
    EXPECT_EQ(
        out,
        "0 x=60 y=-36 spr=48 wpn=-1 atk=0 death=0 lives=3 energy=317 jaw=0 arm=0 stomp=41 runners=-,-,-,-\n"
        "1 x=60 y=-32 spr=48 wpn=-1 atk=0 death=0 lives=3 energy=317 jaw=0 arm=0 stomp=42 runners=-,-,-,-\n"
        "2 x=60 y=-28 spr=48 wpn=-1 atk=0 death=0 lives=3 energy=317 jaw=0 arm=0 stomp=43 runners=-,-,-,-\n");
}

TEST(BossHarness, SameScriptGivesTheSameTrace) {
    std::vector<BossInputs> script = repeat(test::kNoKeys, 46);
    // The periods 7, 3, 11 and 2 make the keys overlap in many combinations.
    for (int i = 0; i < 150; ++i) {
        script.push_back(test::boss_keys(i % 7 == 0, i % 3 != 0, i % 11 == 0, i % 2 == 0));
    }
    for (int kind : {2, 4, 6}) {
        SCOPED_TRACE(kind);
        const std::string first = run_script(kind, script);
        EXPECT_EQ(first, run_script(kind, script));
        EXPECT_FALSE(first.empty());
    }
}

TEST(BossHarness, ReportsTheSoundRequestsOnceAndClearsThem) {
    BossHarness h = make_boss_harness(4, 3, 0);
    h.fight().player = test::grounded_boss_player(150);
    h.fight().l4.boss_x = 0;
    h.fight().l4.dir_left = 1;
    BossHarnessTick r = boss_harness_tick(h, test::kNoKeys);
    EXPECT_TRUE(r.sounds.jump_apex);
    // The returned tick carries the requests and the player's field is back at 0; a request left
    // standing would be reported again by the second tick.
    EXPECT_EQ(h.fight().player.sfx_jump, 0);
    EXPECT_NE(boss_harness_line(h, r).find(" apex"), std::string::npos);
    r = boss_harness_tick(h, test::kNoKeys);
    EXPECT_FALSE(r.sounds.jump_apex);
}

TEST(BossHarness, LostWhenTheLivesRunOut) {
    // Lives at 0 still allow play; the fight is lost when a death takes them to -1.
    BossHarness h = make_boss_harness(4, 0, 0);
    std::ostringstream out;
    // Standing still in the boss's path: the descent ends in its reach, and one death loses.
    EXPECT_EQ(run_boss_script(h, repeat(test::kNoKeys, 400), out), BossOutcome::lost);
    EXPECT_EQ(h.fight().player.lives, -1);
}

TEST(BossHarness, ForcedRideOffEndsInAWin) {
    BossHarness h = make_boss_harness(4, 3, 0);
    // One point above the empty bar at 272, so the single swing in the first tick decides the
    // fight and the 300 idle ticks only let the ride play out.
    h.fight().l4.energy = 273;
    h.fight().player = test::grounded_boss_player(244);
    h.fight().player.facing_left = 1;
    h.fight().l4.boss_x = 150;
    h.fight().l4.dir_left = 1;
    std::ostringstream out;
    std::vector<BossInputs> script{test::kAttack};
    const std::vector<BossInputs> rest = repeat(test::kNoKeys, 300);
    script.insert(script.end(), rest.begin(), rest.end());
    EXPECT_EQ(run_boss_script(h, script, out), BossOutcome::won);
    EXPECT_EQ(h.fight().drained_columns, (std::vector<std::int32_t>{273}));
    EXPECT_EQ(h.fight().l4.phase, 100);  // ridden off past the right wall
}

TEST(BossHarness, LongRandomFightsStayInsideTheirTables) {
    // Declared outside the loops, so each of the six fights gets a different stretch of one key
    // sequence, separate from the fight's own generator.
    std::uint32_t keys = 12345;
    for (int kind : {2, 4, 6}) {
        for (bool slow : {false, true}) {
            BossHarness h = make_boss_harness(kind, 50, 0, slow);
            h.rng().state = 99;
            for (int t = 0; t < 4000 && h.fight().player.lives >= 0; ++t) {
                const int k = core::rng_draw(keys);
                boss_harness_tick(h, test::boss_keys(k & 1, (k >> 1) & 1, (k >> 2) & 1, (k >> 3) & 1));
                ASSERT_GE(h.fight().player.walk_frame, 0);
                ASSERT_LT(h.fight().player.walk_frame, 6);
                // The ranges of all three fights are checked whichever kind is running, so the
                // starting values of the idle ones must lie inside them too.
                for (const auto& r : h.fight().l2.runners) {
                    ASSERT_GE(r.anim, 0);
                    ASSERT_LT(r.anim, 4);
                }
                ASSERT_GE(h.fight().l4.walk_cycle, 0);
                ASSERT_LT(h.fight().l4.walk_cycle, 5);
                ASSERT_GE(h.fight().l6.boss_frame, 7);
                ASSERT_LE(h.fight().l6.boss_frame, 31);
            }
            for (std::int32_t c : h.fight().drained_columns) {
                ASSERT_GE(c, 272);
                ASSERT_LE(c, 317);
            }
        }
    }
}

}  // namespace
}  // namespace quorlix::systems
