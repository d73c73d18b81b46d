// The transitions and level screens inside the real level loop, headless on
// the synthetic game folder: scripted inputs, the per-tick trace and the
// frame dumps tell what was played.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/presentation/play/loop_rig.h"
#include "tests/presentation/screens/screen_test_support.h"
#include "tests/support/replay_writer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

using testing::loop_options;
using testing::LoopRig;
using testing::read_text;

// What the tests need from one trace line. A field that cannot be read stays 0.
struct TraceTick {
    int frame = 0;
    int screen = 0;
    int x = 0;
    int y = 0;
    long long score = 0;
};

std::vector<TraceTick> read_trace(const std::filesystem::path& file) {
    std::vector<TraceTick> ticks;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        TraceTick t;
        // Matches the keys only in this order and stops at the first one that differs. The score
        // is looked up separately, so its place in the line does not matter.
        std::sscanf(line.c_str(), "{\"frame\":%d,\"screen\":%d,\"player_x\":%d,\"player_y\":%d", &t.frame,
                    &t.screen, &t.x, &t.y);
        const auto at = line.find("\"score\":");
        // The 8 skips the key itself, quotes and colon included, to reach the digits.
        if (at != std::string::npos) t.score = std::atoll(line.c_str() + at + 8);
        // Added for every line, even one that did not parse, so the number of ticks equals the
        // number of lines.
        ticks.push_back(t);
    }
    return ticks;
}

int count_files(const std::filesystem::path& dir, const std::string& prefix) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // rfind from position 0 can match only at the start of the name, which makes it a prefix
        // test.
        n += entry.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return n;
}

// Holds a key from `from` to `to` (frames).
void hold(std::vector<test::ReplayEvent>& events, const char* key, int from, int to) {
    events.push_back({from, key, true});
    events.push_back({to, key, false});
}

TEST(ScreensInPlay, WalkingOffScreenZeroScrollsAndTheTraceGoesOnOnScreenOne) {
    test::TempDir dir;
    std::vector<test::ReplayEvent> events;
    hold(events, "right", 12, 90);
    test::write_file(dir / "walk.jsonl", test::replay_file(events));
    std::string traces[2];
    for (std::string& trace : traces) {
        // Each run is a session of its own, numbering its dumps from 0.
        const std::filesystem::path folder = dir / (&trace == traces ? "dump0" : "dump1");
        std::filesystem::create_directories(folder);
        // Set only for this pass of the loop, so each run dumps into its own folder.
        const test::ScopedEnv dump("QUORLIX_DUMP_TRANSITION", folder.string());
        LoopRig rig;
        ASSERT_TRUE(rig.ok) << SDL_GetError();
        GameOptions options = loop_options();
        options.replay = (dir / "walk.jsonl").string();
        // Both runs write this same file, so its text is read into trace before the next run
        // replaces it. The ticks below come from the second run.
        options.trace = (dir / "trace.jsonl").string();
        options.play_frames = 100;
        EXPECT_EQ(rig.play(options), PlayResult::kStopped);
        trace = read_text(dir / "trace.jsonl");
    }
    // The same replay must give the same trace, byte for byte.
    EXPECT_EQ(traces[0], traces[1]);
    const std::vector<TraceTick> ticks = read_trace(dir / "trace.jsonl");
    ASSERT_EQ(ticks.size(), 100U);
    const auto next =
        std::find_if(ticks.begin(), ticks.end(), [](const TraceTick& t) { return t.screen == 1; });
    ASSERT_NE(next, ticks.end());
    // The first tick on screen 1 finds the player near its left edge, as he left screen 0 on the
    // right.
    EXPECT_LT(next->x, 20);
    EXPECT_EQ(ticks.back().screen, 1);
    // The classic scroll, once per run.
    EXPECT_EQ(count_files(dir / "dump0", "trans_k1_"), 12);
    EXPECT_EQ(count_files(dir / "dump1", "trans_k1_"), 12);
}

TEST(ScreensInPlay, DroppingIntoASecretRoomSlidesInTheEnhancedLook) {
    test::TempDir dir;
    std::vector<test::ReplayEvent> events;
    hold(events, "right", 20, 32);
    // The walk right ends at frame 87, where the walk left begins. The release is listed before
    // the new press.
    hold(events, "right", 42, 87);
    hold(events, "left", 87, 120);
    test::write_file(dir / "pit.jsonl", test::replay_file(events));
    const test::ScopedEnv dump("QUORLIX_DUMP_TRANSITION", (dir / "dump").string());
    const test::ScopedEnv start("QUORLIX_START_XY", "6,139");
    // The folder has to exist before play starts, since dumps into a missing folder fail.
    std::filesystem::create_directories(dir / "dump");
    LoopRig rig;
    ASSERT_TRUE(rig.ok) << SDL_GetError();
    GameOptions options = loop_options();
    options.enhanced = true;
    options.hd_profile = "native";
    options.start_screen = 5;
    options.replay = (dir / "pit.jsonl").string();
    options.trace = (dir / "trace.jsonl").string();
    options.play_frames = 130;
    EXPECT_EQ(rig.play(options), PlayResult::kStopped);
    const std::vector<TraceTick> ticks = read_trace(dir / "trace.jsonl");
    // Proves the replay really reached the secret room, without which the dump counts would say
    // nothing about it.
    ASSERT_TRUE(std::any_of(ticks.begin(), ticks.end(), [](const TraceTick& t) { return t.screen == 100; }));
    // The number after k tells the transitions apart: all 12 frames must be of kind 3 and none of
    // kind 2.
    EXPECT_EQ(count_files(dir / "dump", "trans_k3_"), 12);
    EXPECT_EQ(count_files(dir / "dump", "trans_k2_"), 0);
}

TEST(ScreensInPlay, FinishingLevelOneFadesAndTalliesIntoTheCarriedScore) {
    test::TempDir dir;
    const test::ScopedEnv complete("QUORLIX_FORCE_LEVEL_COMPLETE", "0");
    const test::ScopedEnv fade("QUORLIX_DUMP_LEVEL_FADE", std::nullopt);
    LoopRig rig;
    ASSERT_TRUE(rig.ok) << SDL_GetError();
    GameOptions options = loop_options();
    // Two lives and 1000 points go into the level, and the same field holds the result after play.
    rig.carried = {2, 1000};
    // The run ends because the level is done, not at a frame limit as in the tests that expect
    // kStopped.
    EXPECT_EQ(rig.play(options), PlayResult::kDone);
    // Level 1 is odd: a life more, then 500 bonus points x 10 and 3 lives x 1000.
    EXPECT_EQ(rig.carried.lives, 3);
    EXPECT_EQ(rig.carried.score, 1000 + 5000 + 3000);
}

TEST(ScreensInPlay, TheLevelThreeTrunkDescentLandsThePlayerOnTheTrunk) {
    test::TempDir dir;
    std::string traces[2];
    for (std::string& trace : traces) {
        LoopRig rig;
        ASSERT_TRUE(rig.ok) << SDL_GetError();
        GameOptions options = loop_options();
        options.start_screen = 17;
        // Forces the descent, so the test needs no replay to walk the player there.
        options.sim_switches.force_l3_descent = true;
        options.trace = (dir / "trace.jsonl").string();
        options.play_frames = 40;
        EXPECT_EQ(rig.play(options, 5), PlayResult::kStopped);
        trace = read_text(dir / "trace.jsonl");
    }
    EXPECT_EQ(traces[0], traces[1]);
    const std::vector<TraceTick> ticks = read_trace(dir / "trace.jsonl");
    ASSERT_EQ(ticks.size(), 40U);
    const auto landed =
        std::find_if(ticks.begin(), ticks.end(), [](const TraceTick& t) { return t.screen == 18; });
    // The player must reach screen 18 within the 40 ticks; the checks after it read the last tick
    // to show that he stays there.
    ASSERT_NE(landed, ticks.end());
    // Standing on the trunk's top, which is part of screen 18 now.
    EXPECT_EQ(ticks.back().screen, 18);
    EXPECT_EQ(ticks.back().y, 68);
}

}  // namespace
}  // namespace quorlix::presentation
