/*
 * Checks the developer switches that a level takes from the environment and the small diagnostics
 * that go with them. The switch tests set variables through ScopedEnv first and then call
 * read_dev_switches, whose play part feeds LevelHooks or LevelDiag. The pacing and performance
 * tests need no environment and pass in made-up millisecond times.
 */
#include "presentation/level/level_hooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

using test::ScopedEnv;

TEST(LevelHooks, WholeNumberSwitchesAreStrict) {
    struct Row {
        std::optional<std::string> value;
        int smooth_frames;
        int force_complete;
    };
    // Unusable text gives INT_MAX for smooth_frames and -1 for force_level_complete. In the "-1"
    // row only smooth_frames can therefore show that the number was read. 2147483648 is one above
    // INT_MAX and is refused, not wrapped.
    const Row rows[] = {
        {std::nullopt, INT_MAX, -1},
        {"12", 12, 12},
        {" 12\t", 12, 12},
        {"12abc", INT_MAX, -1},
        {"", INT_MAX, -1},
        {"2147483648", INT_MAX, -1},
        {"-1", -1, -1},
        {"0", 0, 0},
    };
    for (const Row& r : rows) {
        ScopedEnv frames("QUORLIX_SMOOTH_FRAMES", r.value);
        ScopedEnv complete("QUORLIX_FORCE_LEVEL_COMPLETE", r.value);
        const LevelHooks hooks = LevelHooks::from(read_dev_switches().play);
        EXPECT_EQ(hooks.smooth_frames, r.smooth_frames) << r.value.value_or("(unset)");
        EXPECT_EQ(hooks.force_level_complete, r.force_complete) << r.value.value_or("(unset)");
    }
}

TEST(LevelHooks, PresenceSwitchesCountEvenEmpty) {
    {
        // An empty text and "0" both switch a trace on; an unset variable leaves it off.
        ScopedEnv bubble("QUORLIX_BUBBLE_TRACE", "");
        ScopedEnv pace("QUORLIX_PACE_TRACE", "0");
        ScopedEnv perf("QUORLIX_PERF_LOG", std::nullopt);
        ScopedEnv shot("QUORLIX_PAUSE_SHOT", "p.png");
        ScopedEnv screen("QUORLIX_PAUSE_SCREEN", std::nullopt);
        const LevelHooks hooks = LevelHooks::from(read_dev_switches().play);
        EXPECT_TRUE(hooks.bubble_trace);
        EXPECT_TRUE(hooks.pace_trace);
        EXPECT_FALSE(hooks.perf_log);
        EXPECT_EQ(hooks.pause_shot, "p.png");
        EXPECT_EQ(hooks.pause_screen, std::nullopt);
    }
}

TEST(LevelHooks, EachLevelTruncatesTheDrawLog) {
    test::TempDir dir;
    const std::string path = (dir.path() / "draw.jsonl").string();
    ScopedEnv log("QUORLIX_DRAW_LOG", path);
    {
        LevelDiag first(read_dev_switches().play);
        ASSERT_NE(first.draw_log_file, nullptr);
        first.draw_log_file.write("first level\n");
    }
    {
        // The inner scopes end the first object before the same path is opened again, and the
        // second before the file is read back.
        LevelDiag second(read_dev_switches().play);
        second.draw_log_file.write("second\n");
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "second\n");

    // The parent folders do not exist, so the log cannot be opened and the file stays null.
    ScopedEnv bad("QUORLIX_DRAW_LOG", (dir.path() / "no" / "such" / "folder.jsonl").string());
    const LevelDiag none(read_dev_switches().play);
    EXPECT_EQ(none.draw_log_file, nullptr);
}

TEST(LevelHooks, PaceLinesMeasureFromThePreviousCall) {
    std::optional<std::uint32_t> last;
    // Each call leaves its time in `last`: empty gives 0, then 1013 - 1000 = 13, then the same
    // time again gives 0.
    EXPECT_EQ(pace_line(1, 1000, last), "[PACE] sub=1 dt=0\n");
    EXPECT_EQ(pace_line(2, 1013, last), "[PACE] sub=2 dt=13\n");
    EXPECT_EQ(pace_line(0, 1013, last), "[PACE] sub=0 dt=0\n");
}

TEST(LevelHooks, PerfFiguresAverageEveryThirtyTurns) {
    PerfFigures perf;
    perf.last_turn_ms = 1000;
    std::uint32_t now = 1000;
    for (int turn = 1; turn < 30; ++turn) {
        now += 50;
        perf.work_sum += 10;
        EXPECT_FALSE(perf.add_turn(now));
    }
    // The thirtieth turn completes the set: 1500 ms over 30 turns is 50 ms each, or 20 per second,
    // and 300 ms of work averages 10. The sums then restart from zero.
    now += 50;
    perf.work_sum += 10;
    EXPECT_TRUE(perf.add_turn(now));
    EXPECT_DOUBLE_EQ(perf.fps, 20.0);
    EXPECT_DOUBLE_EQ(perf.work_ms, 10.0);
    EXPECT_EQ(perf.turns, 0);
    EXPECT_EQ(perf.interval_sum, 0U);
    EXPECT_EQ(perf.work_sum, 0U);
}

}  // namespace
}  // namespace quorlix::presentation
