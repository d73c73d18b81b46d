/*
 * Plays the scenes after a won boss fight against a screen without a window and checks the
 * pictures, their times and the flags left in the result. play_boss_ending does nothing unless the
 * fight was won and not stopped; otherwise it may play a scene, then fades and then runs the
 * tally. Recorder stands in for the screen: scenes draw into its frame, and show and present store
 * copies. Its poll and present hooks let a test close the window at a chosen moment.
 */
#include "presentation/boss/boss_ending.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "presentation/boss/boss_sprites.h"
#include "tests/presentation/boss/boss_sheet.h"
#include "tests/presentation/test_clock.h"
#include "tests/support/boss_fixtures.h"

namespace quorlix::presentation {
namespace {

using namespace test_boss;

// An ending with no window: every picture shown is kept with the fake
// clock's time and the player's drawn height; the tally cannot run.
struct Recorder final : BossEndingScreen {
    // Member order matters: `fight` refers into `run`, and `ending` refers to run, assets, result,
    // stats and pacer, so all of these must be declared, and thereby built, before it. A copied
    // Recorder would still refer to the first one's members.
    BossAssets assets = empty_sheets(72, 1, 1, 1, 1, 4);
    systems::BossRun run;
    // The fight as the run holds it; set up before a scene plays.
    BossFight& fight;
    FrameBuffer frame = make_frame(320, 200);
    BossRunResult result;
    systems::ScoreTally tally;
    FrameStats stats;
    SmoothPacer pacer;
    TestClock pace;
    struct Shown {
        std::vector<std::uint8_t> pixels;
        std::uint64_t at;
        int player_y;
        bool show_count;
        SmoothPos drawn;
    };
    std::vector<Shown> shown;
    std::vector<std::vector<std::uint8_t>> presented;  // the fade's pictures
    std::function<bool()> on_poll = [] { return true; };
    std::function<bool(const FrameBuffer&)> on_present = [](const FrameBuffer&) { return true; };
    std::function<void()> on_show;
    BossEnding ending;

    explicit Recorder(int kind)
        : run(make_boss_fight(kind, 3, 500), {}),
          fight(run.fight()),
          tally(kind, 3, 500),
          ending{.run = run, .assets = assets, .result = result, .stats = stats, .pacer = pacer} {
        // Makes the arena opaque. Only every fourth byte, the alpha, is touched.
        for (std::size_t i = 0; i < kArenaBytes; i += 4) assets.arena_live[i + 3] = 255;
        // Solid sprites leave marks in the picture, so drawing different ones at different places
        // gives different pixels.
        for (formats::Sprite& s : assets.boss_sprites) s = test_render::solid_sprite(3, 3, 1);
        assets.arena = assets.arena_live;
        fight.player = test::grounded_boss_player(100);
        fight.player.score = 500;
        // Marks the fight as won; without it play_boss_ending returns at once.
        result.advance = 1;
    }

    RenderTarget frame_target() override { return target_over(frame); }
    // The player's drawn height: a smooth sub-frame's, else the fight's.
    void show(bool show_count, const SmoothPos& drawn) override {
        const int y = drawn.active ? static_cast<int>(std::lround(drawn.y)) : fight.player.y;
        // The pixels are copied because the next picture is drawn into the same frame. The entry
        // is stored before on_show runs, so the hook sees the list with this picture in it.
        shown.push_back({frame.pixels, pace.now, y, show_count, drawn});
        if (on_show) on_show();
    }
    bool poll() override { return on_poll(); }
    FrameBuffer fade_start() override { return frame; }
    bool present(const FrameBuffer& picture) override {
        // Stored before the hook answers, so the picture on which the window closes is kept too.
        presented.push_back(picture.pixels);
        return on_present(picture);
    }
    // Always reports failure, which play_boss_ending turns into both stop and quit. Tests use quit
    // to tell whether the tally was reached.
    bool play_tally(systems::ScoreTally&) override { return false; }
    const Clock& clock() const override { return pace; }
};

TEST(BossVictoryScenes, LevelTwoShowsEighteenAlternatingPictures388MsApart) {
    Recorder r(2);
    play_l2_victory(r, r.ending);
    ASSERT_EQ(r.shown.size(), 18U);
    for (std::size_t i = 0; i < r.shown.size(); ++i) {
        // The first picture is shown at once, with no wait before it; the last comes at 17 * 388 =
        // 6596 ms.
        EXPECT_EQ(r.shown[i].at, 388U * i) << i;
        EXPECT_FALSE(r.shown[i].show_count);
        if (i >= 2) {
            EXPECT_EQ(r.shown[i].pixels, r.shown[i - 2].pixels) << i;
        }
    }
    EXPECT_NE(r.shown[0].pixels, r.shown[1].pixels);
    EXPECT_EQ(r.run.victory_tick(), 17);

    // The even pictures are the boss's sprites 54..57 with jaw 38.
    FrameBuffer even = make_frame(320, 200);
    // The expected picture is built by hand: the working arena as background, then the sprites of
    // the first phase over it.
    even.pixels = r.assets.arena_live;
    RenderTarget t = target_over(even);
    render_l2_victory_sprites(t, r.assets, r.fight.player, 0);
    EXPECT_EQ(r.shown[0].pixels, even.pixels);
}

TEST(BossVictoryScenes, AClosedWindowEndsTheLevelTwoSceneWithoutShowingThatPicture) {
    Recorder r(2);
    int polls = 0;
    // Polls 1 to 4 answer true and the fifth false. Since four pictures were shown, the scene
    // polls once ahead of each picture and gives up before showing the fifth.
    r.on_poll = [&polls] { return ++polls < 5; };
    play_l2_victory(r, r.ending);
    EXPECT_EQ(r.shown.size(), 4U);
    EXPECT_EQ(r.result.stop, 1);
}

TEST(BossVictoryScenes, LevelSixFallsFifteenTicksThenStandsThirty) {
    Recorder r(6);
    r.fight.player.y = 100;
    r.ending.frame_ms = 55;
    play_l6_victory(r, r.ending);
    ASSERT_EQ(r.shown.size(), 45U);
    // The fall moves 4 pixels per tick and is shown after the step, so the first picture has 104
    // and not 100, and the fifteenth 100 + 4 * 15 = 160.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(r.shown[static_cast<std::size_t>(i)].player_y, 104 + 4 * i) << i;
    for (std::size_t i = 15; i < 45; ++i) EXPECT_EQ(r.shown[i].player_y, 160) << i;
    for (std::size_t i = 0; i < 45; ++i) {
        EXPECT_EQ(r.shown[i].at, 55U * i);
        EXPECT_TRUE(r.shown[i].show_count);
    }
    EXPECT_EQ(r.fight.l6.won, 100);
    EXPECT_EQ(r.fight.l6.landing_count, 30);
    // The boss's frame moves on every fourth tick: 45 ticks give 11 steps.
    EXPECT_EQ(r.fight.l6.victory_frame, 11 % 4);
}

TEST(BossVictoryScenes, LevelSixAlreadyOnTheFloorPlaysThirtyTicks) {
    Recorder r(6);
    // 166 is already below 160, where the fall above ended, so the falling part is skipped and the
    // player isn't pulled back up.
    r.fight.player.y = 166;
    std::vector<int> frames;
    // The fight holds just the latest frame number, so it has to be noted while each picture is
    // shown.
    r.on_show = [&] { frames.push_back(r.fight.l6.victory_frame); };
    play_l6_victory(r, r.ending);
    ASSERT_EQ(frames.size(), 30U);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Ticks 4, 8, 12, .. (counted from 1) show the next frame.
        EXPECT_EQ(frames[i], static_cast<int>((i + 1) / 4 % 4)) << i;
    }
}

TEST(BossVictoryScenes, SmoothFallsInSubFramesWithoutWaitsWhenUnthrottled) {
    Recorder r(6);
    r.ending.unthrottled = true;
    // 8 pixels above the landing row of 160: exactly two ticks of 4 pixels, each split into four
    // steps of one pixel.
    r.fight.player.y = 152;
    r.ending.smooth = true;
    r.pacer.subframes = 4;
    play_l6_victory(r, r.ending);
    // Two falling ticks of four sub-frames (153..156, 157..160), then 30 on the floor.
    ASSERT_EQ(r.shown.size(), 8U + 30U);
    const std::vector<int> fall{153, 154, 155, 156, 157, 158, 159, 160};
    for (std::size_t i = 0; i < fall.size(); ++i) EXPECT_EQ(r.shown[i].player_y, fall[i]) << i;
    // Guards against sub-frames that merely count up while the same picture is shown again.
    for (std::size_t i = 1; i < fall.size(); ++i) EXPECT_NE(r.shown[i].pixels, r.shown[i - 1].pixels) << i;
    // Unthrottled means that the scene never waited, so the fake clock still stands at its start.
    EXPECT_EQ(r.pace.now, 0U);
    // The sub-frames are drawn at their in-between rows, the ticks on the floor at whole pixels.
    for (std::size_t i = 0; i < fall.size(); ++i) EXPECT_TRUE(r.shown[i].drawn.active) << i;
    EXPECT_FLOAT_EQ(r.shown[fall.size() - 1].drawn.y, 160.0F);
    for (std::size_t i = fall.size(); i < r.shown.size(); ++i) EXPECT_FALSE(r.shown[i].drawn.active) << i;
}

TEST(BossEnding, NothingUnlessWonAndNotStopped) {
    // These are the three pairs of flags that must do nothing; the remaining one, won and not
    // stopped, is what the tests below play.
    for (const auto& [advance, stop] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {0, 1}}) {
        Recorder r(2);
        r.result.advance = static_cast<std::uint8_t>(advance);
        r.result.stop = static_cast<std::uint8_t>(stop);
        play_boss_ending(r, r.ending, r.tally);
        EXPECT_TRUE(r.shown.empty());
        EXPECT_TRUE(r.presented.empty());
        EXPECT_EQ(r.result.quit, 0);
    }
}

// Without the scene the ending goes straight to the fade: 19 pictures from
// the last frame to black; the tally comes next (here it cannot run).
TEST(BossEnding, AnUnanimatedEndingFadesTheLastFrameThenRunsTheTally) {
    Recorder r(2);
    r.ending.animate = false;
    // Grey 200 with full alpha: the fade has to bring the colours down to 0 and leave alpha at
    // 255.
    for (std::size_t i = 0; i < r.frame.pixels.size(); ++i) r.frame.pixels[i] = i % 4 == 3 ? 255 : 200;
    play_boss_ending(r, r.ending, r.tally);
    EXPECT_TRUE(r.shown.empty());
    ASSERT_EQ(r.presented.size(), 19U);
    EXPECT_EQ(r.presented.front(), r.frame.pixels);
    EXPECT_EQ(r.presented.back()[0], 0);
    EXPECT_EQ(r.presented.back()[3], 255);
    EXPECT_EQ(r.result.stop, 1);  // the tally without its screen fails
    EXPECT_EQ(r.result.quit, 1);
}

TEST(BossEnding, AClosedWindowDuringTheFadeStopsBeforeTheTally) {
    Recorder r(4);
    int presents = 0;
    // The third present fails, so no fourth picture is tried.
    r.on_present = [&presents](const FrameBuffer&) { return ++presents < 3; };
    play_boss_ending(r, r.ending, r.tally);
    EXPECT_EQ(presents, 3);
    EXPECT_EQ(r.result.stop, 1);
    // A failed tally would have set quit to 1; 0 shows that it never ran.
    EXPECT_EQ(r.result.quit, 0);
}

TEST(BossEnding, TheFadeStartsFromEveryScaleThPixelOfAnHdFrame) {
    FrameBuffer hd = make_frame(960, 600);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 960; ++x) {
            std::uint8_t* p =
                &hd.pixels[(static_cast<std::size_t>(y) * 960 + static_cast<std::size_t>(x)) * 4];
            // Red and green hold the pixel's place inside its 3x3 block, blue the block's column.
            // A sample from a block's top left corner therefore reads 0, 0 and the small picture's
            // x, while any other pixel of the block shows a 1 or 2.
            p[0] = static_cast<std::uint8_t>(x % 3);
            p[1] = static_cast<std::uint8_t>(y % 3);
            p[2] = static_cast<std::uint8_t>(x / 3);
            p[3] = 255;
        }
    }
    const FrameBuffer small = fade_source(hd, 3);
    ASSERT_EQ(small.width, 320);
    ASSERT_EQ(small.height, 200);
    for (int x : {0, 1, 200, 319}) {
        const std::uint8_t* p =
            &small.pixels[(static_cast<std::size_t>(150) * 320 + static_cast<std::size_t>(x)) * 4];
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[1], 0);
        // Blue wraps at 256 on both sides of the comparison: x = 319 is stored and expected as 63.
        EXPECT_EQ(p[2], static_cast<std::uint8_t>(x));
    }
    // At scale 1 the picture passes through unchanged.
    const FrameBuffer same = fade_source(small, 1);
    EXPECT_EQ(same.pixels, small.pixels);
}

}  // namespace
}  // namespace quorlix::presentation
