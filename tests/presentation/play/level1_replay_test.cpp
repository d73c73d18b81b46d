// The checked-in replay of the synthetic level 1 finishes the level in the
// real loop, and the loop's trace is the one a tick-by-tick play of the same
// inputs gives.
#include <gtest/gtest.h>

#include "prepare/game_files.h"
#include "presentation/level/trace_line.h"
#include "systems/harness.h"
#include "tests/presentation/play/level1_walk.h"
#include "tests/presentation/play/loop_rig.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

using testing::fixture_folder;
using testing::loop_options;
using testing::LoopRig;
using testing::read_text;

const std::string kReplay =
    std::string(QUORLIX_SOURCE_DIR) + "/tests/presentation/level/replays/level1_walk.jsonl";

// The trace of the replay played tick by tick without the level loop.
std::string replayed_trace(bool& completed) {
    core::reset_global_rng();
    GameOptions options = loop_options();
    Loaded level;
    EXPECT_TRUE(load_level_data(level, options, 1, CarriedState{}, std::nullopt, false, false));
    InputReplay replay;
    EXPECT_TRUE(replay.load(kReplay));
    std::string trace;
    completed = false;
    for (int frame = 0; frame < testing::kMaxWalkTicks; ++frame) {
        if (!testing::play_loop_tick(level, replay.at(frame + 1), completed)) break;
        trace += trace_line(frame, level.state());
    }
    return trace;
}

TEST(Level1Replay, TheToolRecordsTheCheckedInFile) {
    bool completed = false;
    EXPECT_EQ(testing::record_level1_walk(fixture_folder(), completed), read_text(kReplay))
        << "record it again with tests/support/record_level1_replay_main.cpp";
    EXPECT_TRUE(completed);
}

TEST(Level1Replay, FinishesTheLevelInTheLoopWithTheSameTraceEveryRun) {
    bool completed = false;
    const std::string expected = replayed_trace(completed);
    ASSERT_TRUE(completed);
    EXPECT_EQ(replayed_trace(completed), expected);

    LoopRig rig;
    ASSERT_TRUE(rig.ok);
    test::TempDir dir;
    GameOptions options = loop_options();
    options.replay = kReplay;
    options.trace = (dir.path() / "t.jsonl").string();
    EXPECT_EQ(rig.play(options), PlayResult::kDone);
    EXPECT_EQ(read_text(options.trace), expected);
    EXPECT_EQ(rig.carried.lives, 5) << "a life won past 10000 points and one for finishing an odd level";
}

// The simulation's own headless harness, given the same inputs, goes through
// the same states as the loop until the first secret room, whose redrawn
// sparkles draw from the game's generator only in the level runtime.
TEST(Level1Replay, TheLoopsTraceIsTheHarnessesStateUpToTheFirstSecretRoom) {
    bool completed = false;
    const std::vector<std::string> trace = testing::lines_of(replayed_trace(completed));
    ASSERT_TRUE(completed);

    InputReplay replay;
    ASSERT_TRUE(replay.load(kReplay));
    std::vector<core::FrameInputs> inputs;
    for (std::size_t frame = 0; frame < trace.size(); ++frame) {
        inputs.push_back(replay.at(static_cast<std::int64_t>(frame) + 1));
    }
    // Each surface screen's collision as the level load binds it.
    Loaded scratch;
    ASSERT_TRUE(load_level_data(scratch, loop_options(), 1, CarriedState{}, std::nullopt, false, false));
    const auto collision_for = [&](std::int32_t key) {
        if (key >= 100) return core::CollisionBitmap{};
        bind_screen(scratch, key);
        return scratch.state().collision;
    };
    systems::HarnessLevel start;
    start.level = 1;
    start.start_x = scratch.def.start_x;
    start.start_y = scratch.def.start_y;
    start.object_sprites = scratch.assets.object_sprites.size();
    const std::vector<std::uint8_t> exe = prepare::load_game_executable(fixture_folder());
    core::reset_global_rng();
    const std::vector<systems::HarnessTick> ticks = systems::play_harness(
        systems::level_from_exe(exe, scratch.def.object_table, start, collision_for), inputs);

    std::size_t compared = 0;
    for (std::size_t i = 0; i < ticks.size() && i < trace.size(); ++i) {
        const systems::HarnessTick& t = ticks[i];
        if (t.screen >= 100) break;
        char fields[200];
        std::snprintf(fields, sizeof fields, "\"screen\":%d,\"player_x\":%d,\"player_y\":%d,", t.screen, t.x,
                      t.y);
        EXPECT_NE(trace[i].find(fields), std::string::npos) << "tick " << i << ": " << trace[i];
        std::snprintf(fields, sizeof fields, "\"energy\":%d,\"lives\":%d,\"score\":%lld,", t.energy, t.lives,
                      static_cast<long long>(t.score));
        EXPECT_NE(trace[i].find(fields), std::string::npos) << "tick " << i << ": " << trace[i];
        ++compared;
    }
    EXPECT_GT(compared, 200U) << "the overlap reaches the first secret room";
}

}  // namespace
}  // namespace quorlix::presentation
