#include "presentation/screens/wide_transition.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorlix::presentation {
namespace {

// The incoming picture of a wide fade, frame by frame of a classic fade-out
// (t = k / 18): nothing before 48 columns are due, whole by 60 %.
TEST(WideTransition, FadeUpscalesTheIncomingPictureByTheSixtiethPercent) {
    const int width = 400;
    int done = 0;
    std::vector<int> steps;
    for (int k = 1; k <= 18; ++k) {
        const double t = static_cast<double>(k) / 18;
        const int next = wide_fade_upscale_target(done, width, t);
        if (next != done) {
            EXPECT_TRUE(next == width || next - done >= 48) << "k " << k;
            steps.push_back(next);
        }
        done = next;
        if (t >= 0.6) {
            EXPECT_EQ(done, width) << "whole by 60 % (k " << k << ")";
        }
    }
    // 1/18 is 37 columns: too few; 2/18 gives 74.
    EXPECT_EQ(steps.front(), 74);
    EXPECT_EQ(steps.back(), width);
    const struct {
        int done;
        double t;
        int target;
    } cases[] = {
        {0, 0.0, 0},      {0, -0.5, 0},     {0, 0.06, 0},     {0, 0.072, 48},
        {100, 0.25, 166}, {100, 0.18, 100}, {300, 0.59, 393}, {390, 0.59, 390},
        {390, 0.6, 400},  {10, 1.0, 400},   {400, 0.3, 400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wide_fade_upscale_target(c.done, width, c.t), c.target) << c.done << " at " << c.t;
    }
}

TEST(WideTransition, WarmerProgressFromFifteenToSeventyFivePercent) {
    EXPECT_LE(wide_warm_progress(0.15), 0.0);
    EXPECT_DOUBLE_EQ(wide_warm_progress(0.45), 0.5);
    EXPECT_GE(wide_warm_progress(0.75), 1.0);
    EXPECT_DOUBLE_EQ(wide_warm_progress(1.0), 1.0);
    EXPECT_DOUBLE_EQ(wide_warm_progress(2.0), 1.0);
}

TEST(WideTransition, PanoramaNeighboursFollowTheSeams) {
    const struct {
        int level, lower;
        bool secret;
        int count;
        PanNeighbours expected;
    } cases[] = {
        {3, 11, false, 20, {-1, 13}},  // 10 is a seam break, 12 is not
        {3, 8, false, 20, {7, -1}},    // the pair 9/10 is closed
        {1, 0, false, 20, {-1, 2}},    // no screen left of the first
        {1, 17, false, 19, {16, -1}},  // no screen 19
        {1, 5, true, 20, {-1, -1}},    // in a secret room
        {2, 5, false, 20, {-1, -1}},   // not a surface level
        {7, 10, false, 20, {-1, 12}},  // 9 is a seam break, 11 is not
        {5, 98, false, 120, {97, 100}}, {5, 99, false, 120, {98, -1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pan_neighbours(c.level, c.lower, c.secret, c.count), c.expected)
            << "level " << c.level << " lower " << c.lower;
    }
}

TEST(WideTransition, PanMovesOneScreenWidthAcrossTheStrip) {
    // Margin 40: the window is 400 wide and starts with the outgoing screen centred.
    EXPECT_EQ(pan_window_x(0.0, 5, 6, 5, 40, 400), 280);
    EXPECT_EQ(pan_window_x(0.5, 5, 6, 5, 40, 400), 440);
    EXPECT_EQ(pan_window_x(1.0, 5, 6, 5, 40, 400), 600);
    EXPECT_EQ(pan_window_x(3.0, 5, 6, 5, 40, 400), 600) << "progress past 1 stays at the end";
    // Leftwards: from slot 2 back to slot 1.
    EXPECT_EQ(pan_window_x(0.0, 6, 5, 5, 40, 400), 600);
    EXPECT_EQ(pan_window_x(1.0, 6, 5, 5, 40, 400), 280);
    // The widest margin still fits the strip.
    EXPECT_EQ(pan_window_x(0.0, 5, 6, 5, 120, 560), 200);
    EXPECT_EQ(pan_window_x(1.0, 5, 6, 5, 120, 560), 520);
    EXPECT_EQ(pan_window_x(0.0, 5, 6, 5, 400, 1400), 0) << "clamped to the strip";
}

}  // namespace
}  // namespace quorlix::presentation
