// The checked-in replay of the synthetic level 1 finishes the level in the
// real loop, and the loop's trace is the one a tick-by-tick play of the same
// inputs gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rng.h"
#include "prepare/game_files.h"
#include "presentation/base/dev_switches.h"
#include "presentation/level/level_load.h"
#include "presentation/level/trace_line.h"
#include "systems/harness.h"
#include "tests/presentation/play/level1_walk.h"
#include "tests/presentation/play/loop_rig.h"
#include "tests/support/state_image.h"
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

// Where two state images first differ, for a readable failure.
std::string first_difference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at byte " + std::to_string(i);
}

// The game's level loop and the simulation's headless harness make the same
// calls: given the replay's inputs, the state every tick starts from (byte
// for byte, the entities and the collision included) and the random
// generator's position are the same in both, through the secret rooms whose
// tiles draw from the generator, to the level's end.
TEST(Level1Replay, TheLoopAndTheHarnessGoThroughTheSameStatesTickByTick) {
    std::vector<std::string> game;
    std::vector<std::uint32_t> game_rng;
    int secret_ticks = 0;
    {
        LoopRig rig;
        ASSERT_TRUE(rig.ok);
        GameOptions options = loop_options();
        options.replay = kReplay;
        options.dev = read_dev_switches();
        const LevelInputHook seen = [&](const systems::LevelRun& run, core::FrameInputs&) {
            const core::SystemsState& s = run.state();
            game.push_back(test::state_image(s));
            game_rng.push_back(run.rng().state);
            if (s.in_secret != 0) ++secret_ticks;
        };
        rig.carried.rng = core::Rng{};
        const PlayOutcome outcome =
            run_platform_level(options, 1, 1, rig.carried, rig.pipe, rig.input, std::nullopt, seen);
        EXPECT_EQ(outcome.result, PlayResult::kDone);
    }
    ASSERT_GT(game.size(), 1000U);
    EXPECT_GT(secret_ticks, 20) << "the replay goes through a secret room";

    Loaded files;
    ASSERT_TRUE(load_level(fixture_folder(), files, 1, 0));
    systems::HarnessLevel start;
    start.level = 1;
    start.start_x = files.def.start_x;
    start.start_y = files.def.start_y;
    start.object_sprites = files.assets.object_sprites.size();
    start.hud_shown = true;  // the classic look shows the game's HUD
    const std::vector<std::uint8_t> exe = prepare::load_game_executable(fixture_folder());
    systems::LevelHarness harness(
        systems::level_from_files(exe, files.def.object_table, start, files.shapes));
    InputReplay replay;
    ASSERT_TRUE(replay.load(kReplay));
    for (std::size_t tick = 0; tick < game.size(); ++tick) {
        const std::string image = test::state_image(harness.state());
        ASSERT_TRUE(image == game[tick])
            << "before tick " << tick + 1 << ": " << first_difference(image, game[tick]);
        ASSERT_EQ(harness.run().rng().state, game_rng[tick]) << "before tick " << tick + 1;
        harness.step(replay.at(static_cast<std::int64_t>(tick) + 1));
    }
    EXPECT_TRUE(harness.finished());
    EXPECT_EQ(harness.state().level_done, 1);
}

}  // namespace
}  // namespace quorlix::presentation
