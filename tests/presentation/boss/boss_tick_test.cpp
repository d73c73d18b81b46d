/*
 * Checks the small decisions around a boss fight's tick against exact values: the trace line, the
 * outcome read from raised flags, the landing marker, the smooth-motion switches and the pacing of
 * sub-frames. The cases build their state by hand and share nothing, so they can run in any order.
 * Values from the environment pass through read_dev_switches and then BossHooks::from. In the
 * pacing cases the draw callback moves a TestClock forward by a fixed cost, which makes the number
 * of draws and the waits between them exact.
 */
#include "presentation/boss/boss_tick.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "presentation/boss/boss_hooks.h"
#include "presentation/boss/boss_smooth.h"
#include "presentation/boss/boss_view.h"
#include "tests/presentation/boss/boss_sheet.h"
#include "tests/presentation/test_clock.h"
#include "tests/support/boss_fixtures.h"
#include "tests/support/scoped_env.h"

namespace quorlix::presentation {
namespace {

TEST(BossTrace, TheLineHasTheTwentyKeysWithZerosWhereTheArenaHasNone) {
    core::BossPlayerState p = test::grounded_boss_player(123, 2);
    p.facing_left = 1;
    p.walk_frame = 4;
    p.attack_phase = 2;
    p.death_phase = 3;
    p.timer = 20;
    // More than 32 bits can hold, so the score has to be printed from a 64-bit value. The expected
    // line also shows that club_flag takes attack_phase (2) and death_flag takes death_phase (3),
    // while energy is the third argument, 290.
    p.score = 6000000000LL;
    EXPECT_EQ(
        boss_trace_line(7, p, 290),
        "{\"frame\":7,\"screen\":0,\"player_x\":123,\"player_y\":166,\"player_y_vel\":0,\"facing_left\":1,"
        "\"gravity_flag\":0,\"walk_frame\":4,\"club_flag\":2,\"axe_flag\":0,\"energy\":290,\"lives\":2,"
        "\"score\":6000000000,\"food_count\":0,\"death_flag\":3,\"cave_flag\":0,\"timer\":20,"
        "\"frame_counter\":0,\"cave_warp_freeze\":0,\"sprite_queue_count\":0}\n");
}

// The flags a fight raises, read quit, restart, stop, advance: the first
// that is set decides, and a fight neither stopped nor won is lost.
TEST(BossRunResult, TheFirstRaisedFlagInQuitRestartStopAdvanceOrderDecides) {
    // The columns stand in the reverse of the order in which the flags are read, so the rightmost
    // 1 in a row decides: {1, 1, 0, 0} is lost because stop outranks advance.
    struct Row {
        std::uint8_t advance, stop, restart, quit;
        PlayResult result;
    };
    const Row rows[] = {
        {0, 0, 0, 0, PlayResult::kLost},    {1, 0, 0, 0, PlayResult::kDone},
        {1, 1, 0, 0, PlayResult::kLost},    {0, 1, 0, 0, PlayResult::kLost},
        {1, 0, 1, 0, PlayResult::kRestart}, {0, 1, 1, 0, PlayResult::kRestart},
        {0, 1, 0, 1, PlayResult::kQuit},    {1, 1, 1, 1, PlayResult::kQuit},
    };
    for (const Row& r : rows) {
        BossRunResult flags;
        flags.advance = r.advance;
        flags.stop = r.stop;
        flags.restart = r.restart;
        flags.quit = r.quit;
        // The flags are widened to int because a std::uint8_t would be streamed as a character.
        EXPECT_EQ(flags.result(), r.result) << int{r.advance} << int{r.stop} << int{r.restart} << int{r.quit};
    }
}

TEST(BossLandingMarker, IsDrawnBetweenItsHeightsWithTheBackdropPalette) {
    BossAssets a = test_boss::empty_sheets(1);
    a.player_sprites.assign(118, test_render::sprite_of({"1"}));
    a.backdrop_palette = test_render::test_palette();
    // At fraction 0.25 the marker is a quarter of the way from 58 to 50: 58 - 0.25 * 8 = 56, the
    // row checked below. The sprite is a single pixel of colour index 1, hence
    // backdrop_palette[1].
    LandingMarker m{true, 40, 50, 58};
    FrameBuffer f = make_frame(320, 200);
    RenderTarget t = target_over(f);
    draw_landing_marker(t, m, a, 0.25F);
    EXPECT_TRUE(test_render::is_colour(f, 40, 56, a.backdrop_palette[1]));
    a.player_sprites.resize(117);  // no sprite 117: nothing
    FrameBuffer g = make_frame(320, 200);
    RenderTarget u = target_over(g);
    draw_landing_marker(u, m, a, 0.25F);
    EXPECT_EQ(test_render::drawn_rows(g), test_render::Span{});
}

TEST(BossSmoothFlag, ScriptedRunsDrawNoSubFramesUnlessForced) {
    GameOptions o;
    BossHooks h;
    EXPECT_FALSE(boss_smooth_motion(o, h));
    o.smooth_motion = true;
    EXPECT_TRUE(boss_smooth_motion(o, h));
    // Either a frame count or a shot path marks a run as scripted. force_smooth lifts that
    // restriction, but it does not replace the smooth_motion option, as the last check shows.
    o.play_frames = 100;
    EXPECT_FALSE(boss_smooth_motion(o, h));
    h.force_smooth = true;
    EXPECT_TRUE(boss_smooth_motion(o, h));
    // With the frame count back at -1, the shot path alone has to turn sub-frames off once
    // force_smooth is cleared.
    o.play_frames = -1;
    o.play_shot = "s.png";
    EXPECT_TRUE(boss_smooth_motion(o, h));
    h.force_smooth = false;
    EXPECT_FALSE(boss_smooth_motion(o, h));
    o.smooth_motion = false;
    h.force_smooth = true;
    EXPECT_FALSE(boss_smooth_motion(o, h));
}

TEST(BossHooks, SwitchesFromTheEnvironment) {
    struct Case {
        std::optional<std::string> value;
        int force_win;
    };
    // Blanks around the number are accepted, but the whole text must be a number: "12abc" does not
    // become 12. INT_MAX is the value of an unset switch, and 2147483648, one past the largest
    // int, ends there too.
    for (const Case& c : std::vector<Case>{{std::nullopt, INT_MAX},
                                           {"12", 12},
                                           {" 12\t", 12},
                                           {"-3", -3},
                                           {"", INT_MAX},
                                           {"12abc", INT_MAX},
                                           {"2147483648", INT_MAX}}) {
        const test::ScopedEnv win("QUORLIX_FORCE_WIN", c.value);
        EXPECT_EQ(BossHooks::from(read_dev_switches().play).force_win, c.force_win)
            << c.value.value_or("(unset)");
    }
    for (const auto& [value, on] :
         std::vector<std::pair<std::string, bool>>{{"1", true}, {"2", false}, {"yes", false}}) {
        const test::ScopedEnv smooth("QUORLIX_FORCE_SMOOTH", value);
        EXPECT_EQ(BossHooks::from(read_dev_switches().play).force_smooth, on) << value;
    }
    {
        // For these two switches being set is enough, even to an empty text, unlike the force-win
        // number, where empty counts as unset.
        const test::ScopedEnv mid("QUORLIX_BOSS_PAUSE_MIDINTERP", "");
        const test::ScopedEnv real("QUORLIX_REAL_SHOT", "");
        const test::ScopedEnv ride("QUORLIX_FORCE_L4_RIDEOFF", "30");
        const BossHooks h = BossHooks::from(read_dev_switches().play);
        EXPECT_TRUE(h.pause_midinterp);
        EXPECT_TRUE(h.real_shot);
        EXPECT_EQ(h.force_l4_rideoff, 30);
        EXPECT_EQ(h.pause_screen, "pause_boss");
    }
    const test::ScopedEnv mid("QUORLIX_BOSS_PAUSE_MIDINTERP", std::nullopt);
    const test::ScopedEnv real("QUORLIX_REAL_SHOT", std::nullopt);
    const BossHooks h = BossHooks::from(read_dev_switches().play);
    EXPECT_FALSE(h.pause_midinterp);
    EXPECT_FALSE(h.real_shot);
    EXPECT_EQ(h.force_l4_rideoff, INT_MAX);
}

TEST(BossSubframes, TimerPacingDrawsNSubFramesAndWaitsOnlyWhenThrottled) {
    SmoothPacer pacer;
    pacer.subframes = 4;
    pacer.vsync = true;  // unthrottled runs are timer-paced even so
    TestClock c;
    std::vector<float> fractions;
    const auto draw = [&](float t) {
        fractions.push_back(t);
        c.now += 3;
    };
    // The draws are fractions i / 4 of the tick, ending on 1.0. The result is false in both
    // timer-paced runs and true in the vsync runs of the next test.
    EXPECT_FALSE(run_subframes(pacer, true, c, 0.0, draw));
    EXPECT_EQ(fractions, (std::vector<float>{0.25F, 0.5F, 0.75F, 1.0F}));
    EXPECT_TRUE(c.delays.empty());

    pacer.vsync = false;
    fractions.clear();
    EXPECT_FALSE(run_subframes(pacer, false, c, 0.0, draw));
    EXPECT_EQ(fractions.size(), 4U);
    // Each draw uses 3 ms of its 13 ms slot, which leaves 10 to wait. Four draws give three waits,
    // as none follows the last.
    EXPECT_EQ(c.delays, (std::vector<std::uint32_t>{10, 10, 10}));  // 55 / 4 = 13 ms a slot
}

TEST(BossSubframes, VsyncPacingEndsByTheTicksDeadline) {
    SmoothPacer pacer;
    pacer.vsync = true;
    pacer.subframes = 5;
    pacer.forecast = PresentForecast(16.0);
    TestClock c;
    std::vector<float> fractions;
    // Every present waits 16 ms for the display.
    const auto draw = [&](float t) {
        fractions.push_back(t);
        c.now += 16;
    };
    // Presents end at 16, 32 and 48 ms; a fourth would end past 55.
    EXPECT_TRUE(run_subframes(pacer, false, c, 55.0, draw));
    // Here a fraction is the time already gone in the 55 ms tick when the draw starts, not an even
    // share, so the first is 0 and 1.0 is not reached.
    EXPECT_EQ(fractions, (std::vector<float>{0.0F, 16.0F / 55, 32.0F / 55}));

    // The deadline stays on the tick grid: starting 7 ms late leaves room for three again.
    c.now = 62;
    fractions.clear();
    // The presents end at 78, 94 and 110 ms; the third ends exactly on the deadline and still
    // counts as fitting.
    EXPECT_TRUE(run_subframes(pacer, false, c, 110.0, draw));
    EXPECT_EQ(fractions.size(), 3U);

    // With a count asked for it stops after that many presents.
    pacer.subframes = 2;
    // Without this flag the count of 5 had no effect above. With it the run stops at 2, although
    // three presents (126, 142 and 158 ms) would fit before 165.
    pacer.explicit_count = true;
    fractions.clear();
    c.now = 110;
    EXPECT_TRUE(run_subframes(pacer, false, c, 165.0, draw));
    EXPECT_EQ(fractions.size(), 2U);
}

}  // namespace
}  // namespace quorlix::presentation
