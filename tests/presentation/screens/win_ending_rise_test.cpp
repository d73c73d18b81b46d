// The win ending's arithmetic: the rise's positions and its three pacings,
// the final fade's darkness, gain and deadlines, and the switch values.
#include "presentation/screens/win_ending_rise.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "tests/presentation/test_clock.h"

namespace quorlix::presentation {
namespace {

// One call of the frame callback. Equality covers the time as well, so a comparison with a literal
// Frame also checks when the frame was drawn.
struct Frame {
    int step = 0;
    int y = 0;
    int delay = 0;
    double at = 0.0;  // fake clock when drawn

    bool operator==(const Frame&) const = default;
};

// A frame that takes `frame_ms` of fake time (a vsync present) and answers
// `answer` at the given (step, nth frame of the step), go otherwise.
struct Recorder {
    std::vector<Frame> frames;
    TestClock clock;
    double frame_ms = 0.0;
    // No step has the number -1, so by default each frame is answered with go.
    int stop_step = -1;
    RiseStep answer = RiseStep::go;

    RiseFrame frame() {
        // The callback keeps a pointer to this Recorder, which therefore has to stay in place
        // until play_rise returns.
        return [this](int step, int y, int delay) {
            // The time is noted before the clock advances, so it is the moment the present starts
            // and the first frame reads 0.
            frames.push_back({step, y, delay, static_cast<double>(clock.now)});
            clock.advance_ms(frame_ms);
            return step == stop_step ? answer : RiseStep::go;
        };
    }
    std::vector<int> ys() const {
        std::vector<int> out;
        for (const Frame& f : frames) out.push_back(f.y);
        return out;
    }
};

// Both ends are included: (198 - 74) / 2 = 62 moves make 63 positions.
TEST(WinEndingRise, PositionsClimbTwoPixelsFrom198To74) {
    const std::vector<int> ys = rise_positions();
    ASSERT_EQ(ys.size(), 63U);
    EXPECT_EQ(ys.front(), 198);
    EXPECT_EQ(ys.back(), 74);
    for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_EQ(ys[i], ys[i - 1] - 2) << i;
}

TEST(WinEndingRise, ClassicDrawsEachPositionOnceWithTheTickDelay) {
    Recorder r;
    EXPECT_EQ(play_rise(RisePacing::classic, r.frame(), r.clock, 64), RiseStep::go);
    ASSERT_EQ(r.frames.size(), 63U);
    EXPECT_EQ(r.ys(), rise_positions());
    for (int i = 0; i < 63; ++i) {
        EXPECT_EQ(r.frames[static_cast<std::size_t>(i)].step, i);
        EXPECT_EQ(r.frames[static_cast<std::size_t>(i)].delay, 55);
    }
    EXPECT_TRUE(r.clock.delays.empty());  // the frames wait themselves
}

// Each step goes from the previous position to its own in thirds, the last of which lands on it.
// From 198 to 196 the offsets -2/3, -4/3 and -2 are cut to 0, -1 and -2, giving 198, 197 and 196.
// The first step has nowhere to come from and draws 198 three times.
TEST(WinEndingRise, TimerModeDrawsThreeThirdsOfEachStepRoundedTowardZero) {
    Recorder r;
    EXPECT_EQ(play_rise(RisePacing::timer, r.frame(), r.clock, 64), RiseStep::go);
    ASSERT_EQ(r.frames.size(), 189U);
    const std::vector<int> ys = r.ys();
    EXPECT_EQ(std::vector<int>(ys.begin(), ys.begin() + 9),
              (std::vector<int>{198, 198, 198, 198, 197, 196, 196, 195, 194}));
    EXPECT_EQ(ys.back(), 74);
    for (std::size_t i = 0; i < r.frames.size(); ++i) {
        EXPECT_EQ(r.frames[i].step, static_cast<int>(i / 3));
        // A third of the 55 ms tick, cut to whole milliseconds.
        EXPECT_EQ(r.frames[i].delay, 18);
    }
    EXPECT_EQ(timer_subframe_y(10, 0, 1), 7);
    EXPECT_EQ(timer_subframe_y(0, 10, 2), 6);
}

TEST(WinEndingRise, AnAnswerOtherThanGoEndsTheRiseAtOnceInEveryPacing) {
    for (const RisePacing pacing : {RisePacing::classic, RisePacing::timer}) {
        for (const RiseStep answer : {RiseStep::skip, RiseStep::stop}) {
            Recorder r;
            r.stop_step = 10;
            r.answer = answer;
            EXPECT_EQ(play_rise(pacing, r.frame(), r.clock, 64), answer);
            ASSERT_FALSE(r.frames.empty());
            EXPECT_EQ(r.frames.back().step, 10);
            // Ten whole steps come before step 10: ten frames in classic pacing, thirty in timer
            // pacing, plus the one frame that is answered.
            EXPECT_EQ(r.frames.size(), pacing == RisePacing::classic ? 11U : 31U);
        }
    }
}

TEST(WinEndingRise, VsyncStepsFillTheirBudgetAndCarryTheOverrun) {
    // Presents of 16 ms: the first step draws at 0, 16, 32 and 48 ms and ends
    // 9 ms late, so the second has 46 ms: 0, 16 and 32, then 48 >= 46.
    Recorder r;
    r.frame_ms = 16.0;
    EXPECT_EQ(play_rise(RisePacing::vsync, r.frame(), r.clock, 64), RiseStep::go);
    ASSERT_GE(r.frames.size(), 7U);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.frames[static_cast<std::size_t>(i)].step, 0);
    EXPECT_EQ(r.frames[4], (Frame{1, 198, 0, 64.0}));
    EXPECT_EQ(r.frames[5], (Frame{1, 197, 0, 80.0}));  // 198 - lroundf(16/55 * 2)
    // The share is taken of the full 55 ms even though this step's budget is 46: 32/55 * -2 is
    // -1.16, which rounds to -1.
    EXPECT_EQ(r.frames[6], (Frame{1, 197, 0, 96.0}));
    EXPECT_EQ(r.frames[7].step, 2);
    EXPECT_EQ(r.frames[7].at, 112.0);
    for (const Frame& f : r.frames) EXPECT_EQ(f.delay, 0);
    EXPECT_EQ(r.frames.back().step, 62);
}

// With three sub-frames of 10 ms the limit is hit before the budget is spent, so the clock has to
// wait out the rest or the rise would run too fast.
TEST(WinEndingRise, VsyncWithAGivenCountStopsAfterTheThirdAndWaitsOutTheBudget) {
    Recorder r;
    r.frame_ms = 10.0;
    EXPECT_EQ(play_rise(RisePacing::vsync, r.frame(), r.clock, vsync_subframe_limit(true, 0)), RiseStep::go);
    ASSERT_EQ(r.frames.size(), 63U * 3U);
    ASSERT_EQ(r.clock.delays.size(), 63U);
    for (const std::uint32_t d : r.clock.delays) EXPECT_EQ(d, 25U);  // 55 - 3 * 10
    EXPECT_EQ(r.frames[3].at, 55.0);
    // The last sub-frame starts 20 ms into its step, so the rise ends a pixel short of 74 here;
    // only a later sub-frame would round to the full two pixels.
    EXPECT_EQ(r.frames.back().y, 75);  // 76 + lroundf(20/55 * -2)
}

TEST(WinEndingRise, VsyncStopStillLetsTheStepBudgetRunOut) {
    Recorder r;
    r.frame_ms = 5.0;
    r.stop_step = 2;
    r.answer = RiseStep::stop;
    EXPECT_EQ(play_rise(RisePacing::vsync, r.frame(), r.clock, 64), RiseStep::stop);
    EXPECT_EQ(r.frames.back().step, 2);
    EXPECT_EQ(r.frames.back().at, 110.0);  // the first sub-frame of the third step
    // Three steps of 55 ms: the stop comes at 110, and the remaining time of that step still
    // passes before play_rise returns.
    EXPECT_EQ(r.clock.now, 165U);
}

TEST(WinEndingRise, VsyncArithmetic) {
    // An overrun is taken off the next budget only while something is left of it; 55 or more would
    // leave nothing, so the full 55 is given back.
    for (const auto& [overrun, budget] :
         std::vector<std::pair<int, int>>{{0, 55}, {9, 46}, {54, 1}, {55, 55}, {90, 55}})
        EXPECT_EQ(vsync_step_budget_ms(overrun), budget) << overrun;
    // The overrun is what goes beyond 55 ms, held at 55, so one long stall of 500 ms does not
    // shorten step after step.
    for (const auto& [duration, overrun] :
         std::vector<std::pair<int, int>>{{0, 0}, {55, 0}, {56, 1}, {64, 9}, {110, 55}, {500, 55}})
        EXPECT_EQ(vsync_step_overrun_ms(duration), overrun) << duration;
    EXPECT_EQ(vsync_step_share(0.0), 0.0);
    EXPECT_EQ(vsync_step_share(27.5), 0.5);
    EXPECT_EQ(vsync_step_share(54.0), 54.0 / 55.0);
    // Close enough to the end of the step the share becomes a full 1, which lets the sprite reach
    // its position.
    EXPECT_EQ(vsync_step_share(54.5), 1.0);
    EXPECT_EQ(vsync_subframe_y(100, 98, 27.5), 99);  // -1.0 exactly
    EXPECT_EQ(vsync_subframe_y(100, 98, 14.0), 99);  // -0.509 rounds away
    EXPECT_EQ(vsync_subframe_y(100, 98, 13.0), 100);
    // Counts of 1 and 12 give three sub-frames, while 0 and 13, just outside them, fall back to
    // 64. A true first argument gives three even with a count of 0.
    EXPECT_EQ(vsync_subframe_limit(false, 0), 64);
    EXPECT_EQ(vsync_subframe_limit(false, 13), 64);
    EXPECT_EQ(vsync_subframe_limit(false, 1), 3);
    EXPECT_EQ(vsync_subframe_limit(false, 12), 3);
    EXPECT_EQ(vsync_subframe_limit(true, 0), 3);
}

TEST(WinEndingFade, FiftyFiveFramesDarkenToBlackOverAboutThreeSeconds) {
    EXPECT_EQ(ending_fade_darkness(0), 0.0);
    EXPECT_EQ(ending_fade_darkness(27), 0.5);
    EXPECT_EQ(ending_fade_darkness(54), 1.0);
    EXPECT_EQ(ending_fade_gain(0), 1.0F);
    // The gain is one minus the darkness, and frame numbers outside 0 to 54 are held at the
    // nearest end.
    EXPECT_EQ(ending_fade_gain(27), 0.5F);
    EXPECT_EQ(ending_fade_gain(54), 0.0F);
    EXPECT_EQ(ending_fade_gain(60), 0.0F);
    EXPECT_EQ(ending_fade_gain(-3), 1.0F);
    // Deadlines are (frame + 1) * 1000 / 18, cut to whole milliseconds from the total each time.
    // Adding 55 ms per frame instead would end at 3025 and lose 30 ms over the fade.
    EXPECT_EQ(ending_fade_deadline_ms(0), 55);
    EXPECT_EQ(ending_fade_deadline_ms(1), 111);
    EXPECT_EQ(ending_fade_deadline_ms(54), 3055);
}

// Blanks after the number are accepted, other trailing text is not. A number too large for an int,
// such as 2147483648, gives the fallback and does not wrap round.
TEST(WinEndingSwitches, OnlyWholeNumbersCount) {
    const std::vector<std::tuple<const char*, int>> cases = {
        {nullptr, -1}, {"", -1},    {"0", 0},   {"10", 10},          {"10 \t\r\n", 10},
        {"abc", -1},   {"10x", -1}, {"-3", -3}, {"99999999999", -1}, {"2147483648", -1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ending_switch_value(text, -1), value) << (text ? text : "(unset)");
    // The second argument is what comes back for unusable text, so a caller's choice of fallback
    // decides what a bad switch does.
    EXPECT_EQ(ending_switch_value("abc", 0), 0);
}

}  // namespace
}  // namespace quorlix::presentation
