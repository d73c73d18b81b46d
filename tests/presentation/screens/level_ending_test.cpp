/*
 * Plays the end of a platform level: the last frame fades to black and then, unless something
 * stops it, the score tally runs. EndingRig holds the level data, presenter and recorder that
 * play_platform_ending needs, and its play() hands them over with the switches read at that
 * moment. The tests judge a run by the recorded frames and by the lives and score left in the
 * tally.
 */
#include "presentation/screens/level_ending.h"

#include <gtest/gtest.h>

#include "presentation/level/level_load.h"
#include "tests/presentation/level/level_fixture.h"
#include "tests/presentation/screens/screen_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

// present refers to the rec beside it, so a copied rig would go on recording into the original.
// Each test builds its own in place.
struct EndingRig {
    Loaded level;
    FrameBuffer frame = screens_test::solid(320, 200, 90, 180, 45);
    ScreenPresenter screen;
    TextScreenDeps deps;
    screens_test::Recorder rec;
    PresentFn present = std::ref(rec);
    std::string game_dir = testing::fixture_folder().string();

    // A constructor cannot use ASSERT, so a failed load is recorded as a failure and the test runs
    // on.
    EndingRig() {
        screens_test::start_sdl_events();
        screen.unthrottled = true;
        deps.unthrottled = true;
        EXPECT_TRUE(load_level(testing::fixture_folder(), level, 1, 18));
    }

    LevelTally tally_screen() {
        return {.screen = screen,
                .text_deps = deps,
                .font = level.font,
                .palette = level.assets.palette,
                .present = present,
                .game_dir = game_dir,
                .dump_folder = read_dev_switches().play.dump_tally};  // as start-up reads them
    }

    bool play(systems::ScoreTally& tally) {
        return play_platform_ending(tally_screen(), frame, read_dev_switches().play.dump_level_fade, dumps,
                                    tally);
    }

    DumpNumbers dumps;
};

TEST(PlatformEnding, FadesTheLastFrameThenRunsTheTallyIntoTheCarriedScore) {
    EndingRig rig;
    systems::ScoreTally tally(1, 2, 4321);
    EXPECT_TRUE(rig.play(tally));
    EXPECT_EQ(tally.lives(), 3);
    // The carried 4321 grows by 8000 to 12321.
    EXPECT_EQ(tally.score(), 4321 + 5000 + 3000);
    // The first 19 frames are the fade, and the other 399 belong to the tally.
    ASSERT_EQ(rig.rec.frames.size(), 19U + 1U + 72U + 250U + 3U + 1U + 72U);
    EXPECT_EQ(rig.rec.frames[0].pixels, rig.frame.pixels);
    EXPECT_TRUE(screens_test::all_black(rig.rec.frames[18]));
    EXPECT_EQ(rig.screen.capture_folder, nullptr);
}

TEST(PlatformEnding, TheLevelFadeDumpWritesNineteenPicturesAndSkipsTheTally) {
    if (!test::have_tool("pngtopnm")) GTEST_SKIP() << "netpbm is not installed";
    test::TempDir dir;
    test::TempDir scratch;
    const test::ScopedEnv dump("QUORLIX_DUMP_LEVEL_FADE", dir.path().string());
    EndingRig rig;
    systems::ScoreTally tally(1, 2, 4321);
    EXPECT_FALSE(rig.play(tally));
    EXPECT_EQ(rig.rec.frames.size(), 19U);
    // The tally still has the values it was built with, which shows that it did not run.
    EXPECT_EQ(std::make_pair(tally.lives(), tally.score()), std::make_pair(2, std::int64_t{4321}));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is not defined. The padding to four digits makes the order of the names that
    // of the numbers.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 19U);
    // The numbers need not begin at 0, so the first is read from its name and the others have to
    // follow it without a gap.
    int first = -1;
    ASSERT_EQ(std::sscanf(names[0].c_str(), "levelfade_%4d.png", &first), 1) << names[0];
    for (std::size_t k = 0; k < names.size(); ++k) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "levelfade_%04d.png", first + static_cast<int>(k));
        EXPECT_EQ(names[k], expected);
    }
    const auto opening = screens_test::read_netpbm(dir / names.front(), scratch.path());
    EXPECT_EQ(opening.rgb, screens_test::rgb_of(rig.frame));
    const auto last = screens_test::read_netpbm(dir / names.back(), scratch.path());
    ASSERT_EQ(last.width, 320);
    ASSERT_EQ(last.height, 200);
    // Black means that all 320 * 200 * 3 = 192000 bytes are zero.
    EXPECT_EQ(std::count(last.rgb.begin(), last.rgb.end(), 0), static_cast<long>(last.rgb.size()));
}

TEST(PlatformEnding, ClosingTheWindowDuringTheFadeEndsBeforeTheTally) {
    EndingRig rig;
    // The quit goes in after the fifth present, counted from 0. The result polled for that same
    // present is already false, so the fade stops at five frames.
    rig.rec.after = [](int n) {
        if (n == 4) screens_test::push_quit();
    };
    // The recorder has to leave the event queue alone, or the poll below would not find the quit.
    rig.rec.drain = false;
    rig.rec.result = [](int) { return poll_screen_events(nullptr); };
    systems::ScoreTally tally(1, 2, 4321);
    EXPECT_FALSE(rig.play(tally));
    EXPECT_EQ(rig.rec.frames.size(), 5U);
}

}  // namespace
}  // namespace quorlix::presentation
