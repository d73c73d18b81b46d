#include "systems/score_tally.h"

#include <gtest/gtest.h>

namespace quorlix::systems {
namespace {

// Steps the tally to its end, skipping after `skip_after` counted steps
// (never when negative); the counted steps and the end's sounds come back.
std::pair<int, TallySounds> count(ScoreTally& tally, int skip_after) {
    int counted = 0;
    for (;;) {
        const TallyStep step = tally.step();
        if (!step.counted) return {counted, step.sounds};
        if (++counted == skip_after) tally.skip();
    }
}

TEST(ScoreTallyCount, OddLevelsEarnALifeThatTheCountDoesNotSpend) {
    struct Case {
        int level;
        int lives;
        std::int64_t score;
        int skip_after;
        int steps;
        int lives_after;
        std::int64_t score_after;
    };
    for (const Case c : {Case{3, 2, 1000, -1, 253, 3, 9000}, Case{2, 2, 0, -1, 252, 2, 7000},
                         Case{3, 2, 1000, 130, 130, 3, 9000}, Case{4, 0, 0, -1, 250, 0, 5000},
                         Case{1, 0, 0, 1, 1, 1, 6000}}) {
        ScoreTally tally(c.level, c.lives, c.score);
        tally.begin();
        EXPECT_EQ(tally.shown(), (TallyShown{c.level, kTallyBonus, c.lives_after, c.score})) << c.level;
        const auto [steps, sounds] = count(tally, c.skip_after);
        EXPECT_EQ(steps, c.steps) << c.level;
        EXPECT_EQ(sounds.names(), std::vector<std::string_view>{"SFX_WAIT_AND_PLAY"});
        EXPECT_EQ(tally.shown(), (TallyShown{c.level, 0, 0, c.score_after})) << c.level;
        EXPECT_EQ(std::make_pair(tally.lives(), tally.score()), std::make_pair(c.lives_after, c.score_after));
    }
}

// The screen may stop at any step: what was counted so far is carried on,
// and a tally that never began carries on what it was given.
TEST(ScoreTallyCount, AStoppedTallyCarriesWhatItCounted) {
    ScoreTally unbegun(5, 2, 100);
    EXPECT_EQ(std::make_pair(unbegun.lives(), unbegun.score()), std::make_pair(2, std::int64_t{100}));
    ScoreTally tally(5, 2, 100);
    tally.begin();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(tally.step(), (TallyStep{true, {}}));
    EXPECT_EQ(std::make_pair(tally.lives(), tally.score()), std::make_pair(3, std::int64_t{300}));
    EXPECT_EQ(tally.shown().bonus, kTallyBonus - 20);
}

}  // namespace
}  // namespace quorlix::systems
