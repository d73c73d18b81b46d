/*
 * Checks the arithmetic and the pacing behind drawing several sub-frames within one game tick.
 * Positions are blended between a tick's previous and end values, and draw callbacks are spaced
 * either by delays or by presents that wait for the display. Blending overwrites the live state,
 * so the end positions have to be captured before the first sub-frame. Time comes from a test
 * clock that the callbacks move forward by hand, so results do not depend on the machine's speed.
 */
#include "presentation/level/smooth_motion.h"

#include <gtest/gtest.h>

#include <cstring>

#include "presentation/ui/settings_rules.h"
#include "tests/presentation/test_clock.h"

namespace quorlix::presentation {
namespace {

TEST(SmoothMotion, SubframesPerRefreshRate) {
    struct Row {
        int requested;
        int refresh;
        int count;
    };
    // A requested count of 1 to 12 is used as it is. Anything outside that, such as 0, -2 or 13,
    // is replaced by one chosen from the refresh rate: 4 up to 80 Hz and 5 from 81.
    const Row rows[] = {
        {12, 60, 12}, {1, 144, 1}, {13, 60, 4}, {0, 60, 4},   {-2, 60, 4}, {0, 75, 4},
        {0, 81, 5},   {0, 100, 5}, {0, 144, 5}, {13, 100, 5}, {0, 89, 5},  {0, 80, 4},
    };
    for (const Row& r : rows)
        EXPECT_EQ(subframe_count(r.requested, r.refresh), r.count) << r.requested << "@" << r.refresh;
    EXPECT_EQ(refresh_or_default(std::nullopt), 60);
    EXPECT_EQ(refresh_or_default(0), 60);
    EXPECT_EQ(refresh_or_default(-5), 60);
    EXPECT_EQ(refresh_or_default(144), 144);
}

TEST(SmoothMotion, HdScalePerProfile) {
    struct Row {
        bool enhanced;
        const char* profile;
        int render_scale;
        int scale;
    };
    // The render scale is held to a range set by the profile: xbrz turns 1 into 2, keeps 3 and
    // cuts 8 to 6, while smooth, eagle and an unknown name stop at 4. Without enhanced mode, or
    // with native, the result is 1.
    const Row rows[] = {
        {false, "xbrz", 6, 1},  {true, "native", 6, 1},  {true, "xbrz", 8, 6}, {true, "omniscale", 8, 6},
        {true, "smooth", 8, 4}, {true, "eagle", 5, 4},   {true, "mmpx", 1, 2}, {true, "xbrz", 1, 2},
        {true, "xbrz", 3, 3},   {true, "no-such", 8, 4},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(hd_scale_for(r.enhanced, r.profile, r.render_scale), r.scale)
            << r.profile << " " << r.render_scale;
    }
}

TEST(SmoothMotion, InterpolationRoundsHalfAwayFromZero) {
    struct Row {
        int previous;
        int current;
        float t;
        int value;
        float copy;
    };
    // The rounding applies to the distance moved, not to the final position: from 5 to 4 at 0.5
    // the move of -0.5 becomes -1 and gives 4, where rounding 4.5 would give 5.
    const Row rows[] = {
        {0, 10, 0.25F, 3, 2.5F}, {0, -10, 0.25F, -3, -2.5F},  {0, 10, 0.5F, 5, 5.0F},
        {0, 10, 0.75F, 8, 7.5F}, {0, 10, 1.0F, 10, 10.0F},    {5, 6, 0.5F, 6, 5.5F},
        {5, 4, 0.5F, 4, 4.5F},   {100, 84, 0.25F, 96, 96.0F}, {-7, -7, 0.6F, -7, -7.0F},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(lerp_int(r.previous, r.current, r.t), r.value)
            << r.previous << "->" << r.current << " @" << r.t;
        EXPECT_FLOAT_EQ(lerp_float(r.previous, r.current, r.t), r.copy);
    }
}

core::SystemsState moving_state() {
    core::SystemsState s;
    s.prev_x = 100;
    s.x = 108;
    s.prev_y = 50;
    s.y = 46;
    s.entities.resize(2);
    s.entities[0].prev_x = 10;
    s.entities[0].x = 14;
    s.entities[0].prev_y = 20;
    s.entities[0].y = 20;
    s.entities[0].prev_track_y = 0;
    s.entities[0].track_y = 17;  // too far: drawn at its end
    s.entities[1].prev_x = 200;
    s.entities[1].x = 300;  // jumped: drawn at its end
    s.entities[1].prev_lift = 4;
    s.entities[1].lift = 0;
    s.fireball_dir = 1;
    s.prev_fireball_x = 60;
    s.fireball_x = 68;
    s.hazard_dir = 0;
    s.prev_hazard_x = 0;
    s.hazard_x = 8;
    s.score_popups[3].active = 1;
    s.score_popups[3].prev_y = 80;
    s.score_popups[3].y = 76;
    s.score_popups[4].prev_y = 80;
    s.score_popups[4].y = 76;
    return s;
}

TEST(SmoothMotion, SubframesPlaceEveryGroupAndTheTickPutsTheEndBack) {
    core::SystemsState s = moving_state();
    const LogicPositions end = LogicPositions::capture(s);
    float fx = 0.0F;
    float fy = 0.0F;
    // Two sub-frames run on the same state to show that each blends towards the captured end.
    // Using the live x, already 102 after the first, would give 101 at 0.5 instead of 104.
    for (const float t : {0.25F, 0.5F}) interpolate_positions(s, end, t, false, fx, fy);
    EXPECT_EQ(s.x, 104);
    EXPECT_EQ(s.y, 48);
    EXPECT_FLOAT_EQ(fx, 104.0F);
    EXPECT_EQ(s.entities[0].x, 12);
    EXPECT_FLOAT_EQ(s.entities[0].smooth.x, 12.0F);
    EXPECT_EQ(s.entities[0].track_y, 17);
    EXPECT_FLOAT_EQ(s.entities[0].smooth.track_y, 17.0F);
    EXPECT_EQ(s.entities[1].x, 300);
    // Each value is judged by itself: this entity's x jumped and is drawn at its end, yet its lift
    // still slides from 4 to 2.
    EXPECT_EQ(s.entities[1].lift, 2);
    EXPECT_EQ(s.fireball_x, 64);
    EXPECT_EQ(s.hazard_x, 8) << "an inactive hazard is not touched";
    EXPECT_EQ(s.score_popups[3].y, 78);
    EXPECT_EQ(s.score_popups[4].y, 76) << "an inactive popup is not touched";

    // A snapped tick draws everything at its end.
    core::SystemsState snapped = moving_state();
    interpolate_positions(snapped, end, 0.25F, true, fx, fy);
    EXPECT_EQ(snapped.x, 108);
    EXPECT_FLOAT_EQ(fx, 108.0F);
    EXPECT_EQ(snapped.entities[0].x, 14);
    EXPECT_EQ(snapped.fireball_x, 68);
}

TEST(SmoothMotion, SpriteOffsetsSlideOnlyWhileTheSoulRises) {
    core::SystemsState s;
    s.prev_sprite_dy = 0;
    s.sprite_dy = -8;
    const LogicPositions end = LogicPositions::capture(s);
    float fx = 0.0F;
    float fy = 0.0F;
    interpolate_positions(s, end, 0.5F, false, fx, fy);
    EXPECT_EQ(s.sprite_dy, -8);
    s.soul_step = 1;
    interpolate_positions(s, end, 0.5F, false, fx, fy);
    EXPECT_EQ(s.sprite_dy, -4);
}

TEST(SmoothMotion, TimerPacingDrawsAtEvenFractionsAndWaitsBetween) {
    TestClock c{1000};
    std::vector<float> ts;
    std::vector<std::uint32_t> starts;
    // Four sub-frames in 55 ms start 13 ms apart in whole milliseconds; drawing uses 3 of them,
    // which leaves waits of 10. Nothing is waited for after the last one.
    pace_timer_subframes(4, 55, false, c, [&](int i, float t) {
        EXPECT_EQ(i, static_cast<int>(ts.size()) + 1);
        ts.push_back(t);
        starts.push_back(static_cast<std::uint32_t>(c.now));
        c.now += 3;  // drawing takes 3 ms
    });
    EXPECT_EQ(ts, (std::vector<float>{0.25F, 0.5F, 0.75F, 1.0F}));
    EXPECT_EQ(c.delays, (std::vector<std::uint32_t>{10, 10, 10}));
    for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 13U);

    TestClock fast{1000};
    int draws = 0;
    pace_timer_subframes(5, 55, true, fast, [&](int, float) { ++draws; });
    EXPECT_EQ(draws, 5);
    EXPECT_TRUE(fast.delays.empty()) << "unthrottled runs never wait";
}

TEST(SmoothMotion, VsyncPacingStopsBeforeAPresentThatWouldEndPastTheDeadline) {
    struct Case {
        const char* name;
        std::uint32_t deadline_after;  // ms after the first present begins
        std::uint32_t present_ms;      // each present, its wait for the refresh included
        bool explicit_count;
        int subframes;
        int presents;
        bool late;
    };
    // At 16 ms each, three presents end at 48 and a fourth at 64, past 55 but allowed when the
    // deadline is 64. With 33 ms presents the starting forecast of 16 would let in a second, 33 +
    // 16 being 49, so the forecast must rise with the measured time. The sub-frame count is a
    // limit only when asked for: the long tick fits 12, ending at 192.
    const Case cases[] = {
        {"60 Hz: a fourth would end at 64", 55, 16, false, 4, 3, false},
        {"60 Hz: the fourth ends on the deadline", 64, 16, false, 4, 4, false},
        {"a slow present", 55, 33, false, 4, 1, false},
        {"the first present is always made", 10, 16, false, 4, 1, true},
        {"a long tick", 200, 16, false, 4, 12, false},
        {"a count asked for", 55, 16, true, 2, 2, false},
        {"presents that do not wait stop at 64", 55, 0, false, 4, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClock clock{1000};
        // A new forecast for each case keeps one case's measured presents from affecting the next.
        PresentForecast forecast(16.0);
        std::vector<float> ts;
        int last_index = 0;
        const VsyncTick tick =
            pace_vsync_subframes(clock.now + c.deadline_after, 55, forecast, c.explicit_count, c.subframes,
                                 clock, [&](int i, float t) {
                                     last_index = i;
                                     ts.push_back(t);
                                     clock.now += c.present_ms;
                                 });
        EXPECT_EQ(tick.presents, c.presents);
        EXPECT_EQ(last_index, c.presents);
        EXPECT_EQ(tick.late, c.late);
        // Each sub-frame is drawn at the share of the tick passed since the first began.
        for (std::size_t i = 0; i < ts.size(); ++i) {
            // The share is taken of the 55 ms tick, not of the deadline, so in the 200 ms case it
            // reaches 1 at the fifth present, 64 ms in, and stays there.
            const std::uint32_t elapsed = static_cast<std::uint32_t>(i) * c.present_ms;
            EXPECT_FLOAT_EQ(ts[i], elapsed < 55 ? static_cast<float>(elapsed) / 55.0F : 1.0F) << i;
        }
        EXPECT_TRUE(clock.delays.empty()) << "the refresh paces, not a timer";
    }
}

}  // namespace
}  // namespace quorlix::presentation
