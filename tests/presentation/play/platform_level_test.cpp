/*
 * Plays whole levels through a LoopRig, or calls the level code directly, and judges each run from
 * outside: by its PlayResult, the trace file, the captured console text and the state left in the
 * rig. A test fills a GameOptions, sets any environment switch or queued SDL event first, then
 * plays. The trace gets one line per tick, so its line count tells how long a run lasted, and
 * comparing two traces compares two runs tick by tick. The later tests save a single frame as a
 * PNG and match it against stored golden pictures.
 */
#include "presentation/play/platform_level.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/presentation/play/loop_rig.h"
#include "tests/support/png_io.h"
#include "tests/support/replay_writer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

using testing::lines_of;
using testing::loop_options;
using testing::LoopRig;
using testing::read_text;

// Walks right, jumps, swings and walks back: enough to move the player,
// change a screen and hit things.
std::filesystem::path write_inputs(const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / "inputs.jsonl";
    // Each entry is a tick, an action and whether it goes down or up. The last press is never
    // released; its tick, 76, sets the replay's length, so moving it changes the 96 trace lines
    // expected below.
    test::write_file(path, test::replay_file({{1, "right", true},
                                              {20, "up", true},
                                              {24, "up", false},
                                              {30, "attack", true},
                                              {32, "attack", false},
                                              {60, "right", false},
                                              {61, "left", true},
                                              {75, "left", false},
                                              {76, "right", true}}));
    return path;
}

TEST(PlatformLevel, PlayFramesEndsAfterThatManyTicksWithOneTraceLineEach) {
    LoopRig rig;
    ASSERT_TRUE(rig.ok);
    test::TempDir dir;
    GameOptions options = loop_options();
    options.play_frames = 100;
    options.trace = (dir.path() / "t.jsonl").string();
    EXPECT_EQ(rig.play(options), PlayResult::kStopped);
    const std::vector<std::string> lines = lines_of(read_text(options.trace));
    ASSERT_EQ(lines.size(), 100U);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test. The comma after the number keeps frame 1 from matching a line of frame 10.
        EXPECT_EQ(lines[i].rfind("{\"frame\":" + std::to_string(i) + ",", 0), 0U) << lines[i];
    }
    EXPECT_EQ(rig.carried.lives, 3) << "the carried state comes back from the level";
}

TEST(PlatformLevel, ForcedCompletionAtTickZeroWritesNoLine) {
    LoopRig rig;
    ASSERT_TRUE(rig.ok);
    test::TempDir dir;
    // The variable has to stay set while the level plays, so the guard lives to the end of the
    // test. Completion at tick 0 comes before that tick's trace line.
    test::ScopedEnv complete("QUORLIX_FORCE_LEVEL_COMPLETE", "0");
    GameOptions options = loop_options();
    options.trace = (dir.path() / "t.jsonl").string();
    EXPECT_EQ(rig.play(options), PlayResult::kDone);
    EXPECT_EQ(read_text(options.trace), "");
}

TEST(PlatformLevel, SmoothFramesLimitStopsTheLevel) {
    LoopRig rig;
    ASSERT_TRUE(rig.ok);
    test::TempDir dir;
    // The blank and the tab are deliberate: the limit must still be read as 12 with whitespace on
    // both sides.
    test::ScopedEnv frames("QUORLIX_SMOOTH_FRAMES", " 12\t");
    GameOptions options = loop_options();
    options.trace = (dir.path() / "t.jsonl").string();
    EXPECT_EQ(rig.play(options), PlayResult::kStopped);
    EXPECT_EQ(lines_of(read_text(options.trace)).size(), 12U);
}

TEST(PlatformLevel, AClosedWindowQuitsBeforeTheFirstTick) {
    LoopRig rig;
    ASSERT_TRUE(rig.ok);
    test::TempDir dir;
    GameOptions options = loop_options();
    options.trace = (dir.path() / "t.jsonl").string();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // The event waits in SDL's queue until the level loop reads it. SDL_PushEvent returns 1 only
    // when the event was really queued, so a filtered or failed push stops the test here.
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_EQ(rig.play(options), PlayResult::kQuit);
    EXPECT_EQ(read_text(options.trace), "");
}

TEST(PlatformLevel, TwoRunsAndARecordingReplayedGiveTheSameTrace) {
    LoopRig rig;
    ASSERT_TRUE(rig.ok);
    test::TempDir dir;
    GameOptions options = loop_options();
    options.replay = write_inputs(dir.path()).string();
    options.trace = (dir.path() / "a.jsonl").string();
    options.record_inputs = (dir.path() / "recorded.jsonl").string();
    EXPECT_EQ(rig.play(options), PlayResult::kStopped);
    // Keep the text now, because options.trace is pointed at another file for each later run.
    const std::string first = read_text(options.trace);
    EXPECT_EQ(lines_of(first).size(), 96U) << "a replay ends 18 ticks after its last event (tick 76)";

    options.trace = (dir.path() / "b.jsonl").string();
    // With this path cleared, the second run is given no recording file, and recorded.jsonl still
    // holds the first run's inputs for the third.
    options.record_inputs.clear();
    rig.play(options);
    EXPECT_EQ(read_text(options.trace), first);

    // The recording holds what the replay fed the level, so replaying it
    // plays the same ticks.
    options.replay = (dir.path() / "recorded.jsonl").string();
    options.trace = (dir.path() / "c.jsonl").string();
    rig.play(options);
    EXPECT_EQ(read_text(options.trace), first);
    // And the player did move: the trace is no idle run.
    const std::vector<std::string> lines = lines_of(first);
    // front() and back() on an empty vector are undefined, so the test must stop here rather than
    // carry on.
    ASSERT_FALSE(lines.empty()) << "no trace";
    EXPECT_NE(lines.front().substr(20, 30), lines.back().substr(20, 30));
}

// Keys pressed and let go between two ticks, as a player's short taps
// arrive: the tick after them has their inputs, the tick after that not.
TEST(PlatformLevel, ATapBetweenTwoTicksGivesTheNextTickItsInput) {
    LoopRig rig;
    ASSERT_TRUE(rig.ok);
    GameOptions options = loop_options();
    options.play_frames = 40;
    options.dev = read_dev_switches();
    // Queues the press and the release back to back, so both are already waiting when the loop
    // next reads events and the key is never seen held across a tick.
    const auto tap = [](SDL_Scancode scancode) {
        for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event event{};
            event.type = type;
            event.key.keysym.scancode = scancode;
            event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
            SDL_PushEvent(&event);
        }
    };
    std::vector<core::FrameInputs> seen;
    const LevelInputHook hook = [&](const systems::LevelRun&, core::FrameInputs& in) {
        seen.push_back(in);
        // The hook has just stored the inputs of index 29, so these taps arrive too late for that
        // tick and must show up at index 30 alone.
        if (seen.size() == 30) {
            tap(SDL_SCANCODE_SPACE);
            tap(SDL_SCANCODE_RIGHT);
        }
    };
    run_platform_level(options, 1, 1, rig.carried, rig.pipe, rig.input, rig.save, hook);
    ASSERT_EQ(seen.size(), 40U);
    // Space must appear as attack and the right arrow as right, each for exactly one tick; left is
    // the control that was never tapped.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].attack, i == 30 ? 1 : 0);
        EXPECT_EQ(seen[i].right, i == 30 ? 1 : 0);
        EXPECT_EQ(seen[i].left, 0);
    }
}

TEST(PlatformLevel, ATraceFileThatCannotBeWrittenStopsTheRun) {
    LoopRig rig;
    ASSERT_TRUE(rig.ok);
    GameOptions options = loop_options();
    options.trace = "/nonexistent-folder/t.jsonl";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(rig.play(options), PlayResult::kCannotRun);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("game: cannot write the trace file /nonexistent-folder/t.jsonl"), std::string::npos)
        << err;
}

// Missing level data cannot run: the run ends with status 1.
TEST(PlatformLevel, MissingLevelDataStopsWithoutTouchingTheCarriedState) {
    LoopRig rig;
    ASSERT_TRUE(rig.ok);
    test::TempDir dir;
    GameOptions options = loop_options();
    // The temporary folder is empty, so loading the level finds no data there.
    options.game_dir = dir.path().string();
    // Distinctive values, so that a reset to a fresh game's state would be noticed by the
    // comparison at the end.
    rig.carried = {.lives = 5, .score = 77};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(rig.play(options), PlayResult::kCannotRun);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("game: could not load level data from " + dir.path().string()), std::string::npos)
        << err;
    // The outcome carries the lines as said.
    EXPECT_TRUE(rig.failure.ends_with("game: could not load level data from " + dir.path().string() + "\n"))
        << rig.failure;
    // The failure text kept in the rig must also appear within what was printed, so the two
    // reports cannot drift apart.
    EXPECT_NE(err.find(rig.failure), std::string::npos) << rig.failure;
    // The extra parentheses are needed: without them the preprocessor would split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(rig.carried, (CarriedState{.lives = 5, .score = 77}));
}

TEST(PlatformLevel, CheatGrantsRepeatTheBonuses) {
    core::SystemsState s;
    s.timer = 70;
    s.lives = 98;
    systems::LevelRun run(s, {}, false);
    ::testing::internal::CaptureStdout();
    // Lives start at 98, so the first row 3 brings them to 99 and the second leaves them there,
    // yet still prints its message. Row 6 prints an empty name and alters none of the values
    // checked below.
    for (const int row : {2, 3, 3, 6}) grant_cheat(run, row);
    EXPECT_EQ(
        ::testing::internal::GetCapturedStdout(),
        "cheat: granted TIMER\ncheat: granted EXTRA LIFE\ncheat: granted EXTRA LIFE\ncheat: granted \n");
    EXPECT_EQ(run.state().timer, 99);
    EXPECT_EQ(run.state().timer_flash, 60);
    EXPECT_EQ(run.state().lives, 99);
}

}  // namespace
}  // namespace quorlix::presentation

namespace quorlix::presentation {
namespace {

// The shot of a level's first (or later) tick, as `--play-shot` writes it.
test::RgbaImage play_shot(GameOptions options, int scale, int frame) {
    // The checks in this helper are EXPECT, since gtest's ASSERT macros work only in functions
    // returning void.
    LoopRig rig(scale);
    EXPECT_TRUE(rig.ok);
    test::TempDir dir;
    options.play_shot = (dir.path() / "s.png").string();
    options.play_shot_frame = frame;
    EXPECT_EQ(rig.play(options), PlayResult::kStopped);
    // The picture is read before the temporary folder goes out of scope. An unreadable file
    // becomes an empty image, which then fails the caller's comparisons.
    return test::read_png(options.play_shot).value_or(test::RgbaImage{});
}

void expect_golden(const test::RgbaImage& image, const std::string& name) {
    // The comparison returns an empty string on a match, so a mismatch prints its own description.
    EXPECT_EQ(test::compare_with_golden(test::golden_path("presentation/level", name), image), "") << name;
}

TEST(PlatformLevel, PlayShotOfTheFirstFrameClassicAndEnhanced) {
    // The vector HUD's font comes from the source tree, wherever the test runs.
    test::ScopedEnv font("QUORLIX_FONT",
                         std::string(QUORLIX_SOURCE_DIR) + "/assets/fonts/FreckleFace-Regular.ttf");
    const test::RgbaImage classic = play_shot(loop_options(), 1, 1);
    EXPECT_EQ(classic.width, 320);
    EXPECT_EQ(classic.height, 200);
    expect_golden(classic, "play_shot_classic.png");

    GameOptions enhanced = loop_options();
    enhanced.enhanced = true;
    enhanced.hd_profile = "retro";
    // This must agree with the scale of 2 handed to play_shot, which sizes the rig; 320 x 200 then
    // becomes 640 x 400.
    enhanced.render_scale = 2;
    const test::RgbaImage hd = play_shot(enhanced, 2, 1);
    EXPECT_EQ(hd.width, 640);
    EXPECT_EQ(hd.height, 400);
    expect_golden(hd, "play_shot_enhanced_x2.png");
    // The enhanced look opens with the player appearing in a puff; once it
    // has played the player stands on the first screen.
    expect_golden(play_shot(enhanced, 2, 16), "play_shot_enhanced_x2_tick16.png");
}

}  // namespace
}  // namespace quorlix::presentation
