#include "presentation/render/present_pacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quorlix::presentation {
namespace {

constexpr double kPeriod = 65536.0 * 1000.0 / 1193182.0;  // ms

TEST(PresentPacing, TheGridHoldsUnlessATickIsMoreThanTwoPeriodsLate) {
    struct Case {
        double seen_after_deadline;  // ms
        bool stalled;
    };
    const Case cases[] = {{-30.0, false}, {0.0, false},         {9.0, false},
                          {100.0, false}, {2 * kPeriod, false}, {2 * kPeriod + 0.01, true},
                          {120.0, true},  {5000.0, true}};
    const double deadline = 1000.0;
    for (const Case& c : cases) {
        const double now = deadline + c.seen_after_deadline;
        EXPECT_EQ(tick_stalled(deadline, now, kPeriod), c.stalled) << c.seen_after_deadline;
        EXPECT_DOUBLE_EQ(next_tick_deadline(deadline, now, kPeriod),
                         c.stalled ? now + kPeriod : deadline + kPeriod)
            << c.seen_after_deadline;
    }
}

TEST(PresentPacing, TheForecastIsTheRefreshOrTheLongestRecentPresent) {
    constexpr double kRefresh = 1000.0 / 60.0;
    PresentForecast forecast(kRefresh);
    EXPECT_DOUBLE_EQ(forecast.next_ms(), kRefresh) << "nothing seen yet: one refresh";
    forecast.note(5.0);  // the first present of a tick waits less than a refresh
    EXPECT_DOUBLE_EQ(forecast.next_ms(), kRefresh);
    forecast.note(533.0);  // longer than a tick: a stall, not the present's cost
    EXPECT_DOUBLE_EQ(forecast.next_ms(), kRefresh);
    forecast.note(33.4);  // one that missed a refresh
    EXPECT_DOUBLE_EQ(forecast.next_ms(), 33.4);
    for (std::size_t i = 1; i < PresentForecast::kRemembered; ++i) {
        forecast.note(16.0);
        EXPECT_DOUBLE_EQ(forecast.next_ms(), 33.4) << i;
    }
    forecast.note(16.0);
    EXPECT_DOUBLE_EQ(forecast.next_ms(), kRefresh) << "forgotten after the last few";

    // A renderer that takes two refreshes for every present.
    PresentForecast slow(kRefresh);
    for (std::size_t i = 0; i < PresentForecast::kRemembered; ++i) slow.note(33.3);
    EXPECT_DOUBLE_EQ(slow.next_ms(), 33.3);

    // A present fits when it is expected to end by the deadline.
    const PresentForecast fresh(kRefresh);
    EXPECT_TRUE(fresh.fits(100.0, 100.0 + kRefresh));
    EXPECT_FALSE(fresh.fits(100.0, 100.0 + kRefresh - 0.01));
    EXPECT_DOUBLE_EQ(PresentForecast(0.0).next_ms(), kRefresh) << "an unknown refresh counts as 60 Hz";
}

// A tick that ended past its deadline after a present the forecast let
// through leaves that much more spare before later deadlines, up to half a
// refresh; a missed refresh or a stall teaches nothing.
TEST(PresentPacing, TheForecastSparesWhatTicksOverranByAfterItsPresents) {
    constexpr double kRefresh = 1000.0 / 60.0;
    struct Case {
        std::vector<double> overruns;
        double spare;
    };
    const Case cases[] = {
        {{}, 0.0},
        {{1.5}, 1.5},
        {{2.5, 1.0}, 3.5},
        {{0.0, -3.0}, 0.0},
        {{kRefresh / 2.0 + 0.1, 30.0}, 0.0},
        {{1.0, 40.0, 2.0}, 3.0},
        {{5.0, 5.0}, kRefresh / 2.0},
    };
    for (const Case& c : cases) {
        PresentForecast forecast(kRefresh);
        for (const double ms : c.overruns) forecast.note_overrun(ms);
        EXPECT_DOUBLE_EQ(forecast.spare_ms(), c.spare) << c.overruns.size();
        EXPECT_TRUE(forecast.fits(100.0, 100.0 + kRefresh + c.spare));
        EXPECT_FALSE(forecast.fits(100.0, 100.0 + kRefresh + c.spare - 0.01));
    }
}

// The timeline SDL's software renderer keeps once its vsync is switched on
// (measured under Xvfb: a 60 Hz display, or one reporting no rate, waits to
// 16 ms steps; a late present keeps the steps, a second without one restarts).
TEST(PresentPacing, TheRefreshTimelineIsTheSimulatedVsyncOfTheSoftwareRenderer) {
    EXPECT_EQ(RefreshTimeline::interval_for(0), 16U) << "no rate reported: 60 Hz";
    EXPECT_EQ(RefreshTimeline::interval_for(60), 16U);
    EXPECT_EQ(RefreshTimeline::interval_for(144), 6U);
    EXPECT_EQ(RefreshTimeline::interval_for(30), 33U);

    struct Step {
        std::uint32_t now;   // the present finished
        std::uint32_t wait;  // then waits
    };
    const Step steps[] = {
        {1000, 0},   // the first present starts the timeline
        {1003, 13},  // three milliseconds later: to the next step, 1016
        {1017, 15},  // 1032
        {1039, 9},   // seven late: the step after, 1048
        {1083, 0},   // past two steps: no wait, the timeline moves to 1080
        {1090, 6},   // 1096
        {2500, 0},   // more than a second later: a new timeline at 2500
        {2510, 6},   // 2516
    };
    RefreshTimeline timeline(16);
    for (const Step& step : steps) {
        EXPECT_EQ(timeline.wait_ms(step.now), step.wait) << step.now;
        timeline.presented(step.now + step.wait);
    }
    RefreshTimeline off(0);
    off.presented(5);
    EXPECT_EQ(off.wait_ms(6), 0U) << "no vsync: no wait";
}

}  // namespace
}  // namespace quorlix::presentation
