/*
 * Checks the arithmetic that spreads upscaling over a wide screen change, for fades and for the
 * pan between neighbouring screens. The first tests feed fixed numbers in and compare the results
 * with values worked out by hand. The last one joins the pan functions: the reach picks which
 * columns to cut from the strip, the window position moves frame by frame, and two lazy upscalers
 * must then show identical pixels. Positions are columns of the unscaled picture until they are
 * multiplied by the factor.
 */
#include "presentation/screens/wide_transition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "enhance/partial_upscale.h"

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
        // The target is the whole part of width * t / 0.6, taken only when it gains at least 48
        // columns. With 74 done, k = 3 asks for 111, a gain of 37, so nothing changes; k = 4 gives
        // 148.
        const int next = wide_fade_upscale_target(done, width, t);
        if (next != done) {
            // The finishing step may be shorter than 48: k = 10 reaches 370, and k = 11 is past 60
            // % and takes the last 30.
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
    // From 300, t = 0.59 moves on to 393, but from 390 it would add only 3 and is refused. A
    // picture done to 400 does not fall back to the 200 that t = 0.3 works out to.
    for (const auto& c : cases) {
        EXPECT_EQ(wide_fade_upscale_target(c.done, width, c.t), c.target) << c.done << " at " << c.t;
    }
}

// Progress is (t - 0.15) / 0.6, so 0.45 lies halfway. The two ends are compared with inequalities
// because rounding may put them a hair off 0 or 1; past the end the value is held at exactly 1.
TEST(WideTransition, WarmerProgressFromFifteenToSeventyFivePercent) {
    EXPECT_LE(wide_warm_progress(0.15), 0.0);
    EXPECT_DOUBLE_EQ(wide_warm_progress(0.45), 0.5);
    EXPECT_GE(wide_warm_progress(0.75), 1.0);
    EXPECT_DOUBLE_EQ(wide_warm_progress(1.0), 1.0);
    EXPECT_DOUBLE_EQ(wide_warm_progress(2.0), 1.0);
}

TEST(WideTransition, PanoramaNeighboursFollowTheSeams) {
    const struct {
        // The left screen of the pair being panned; the expected neighbours are lower - 1 and
        // lower + 2, with -1 where there is none to show.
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

// The strip is four screens of 320 columns, from lower - 1 to lower + 2, so the pair itself begins
// at 320 and 640. Taking the margin of 40 off each gives the end positions 280 and 600.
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

// The span runs from the leftmost window start to the rightmost window end, plus four columns on
// each side: 280 - 4 = 276 and 600 + 400 + 4 = 1004.
TEST(WideTransition, PanReachCoversTheWindowsPathWithTheUpscalersContext) {
    EXPECT_EQ(pan_reach(5, 6, 5, 40, 400), (ColumnSpan{276, 1004}));
    EXPECT_EQ(pan_reach(6, 5, 5, 40, 400), (ColumnSpan{276, 1004})) << "leftwards covers the same path";
    EXPECT_EQ(pan_reach(5, 6, 5, 120, 560), (ColumnSpan{196, 1084}));
    EXPECT_EQ(pan_reach(5, 6, 5, 0, 320), (ColumnSpan{316, 964}));
    EXPECT_EQ(pan_reach(5, 6, 5, 400, 1400), (ColumnSpan{0, 1280})) << "clamped to the strip";
}

// Upscaling only the reached columns gives every window of the pan the same
// pixels as upscaling the whole strip.
TEST(WideTransition, PanOverTheReachedColumnsShowsWhatTheWholeStripWould) {
    quorlix::enhance::UpscaleStats stats;
    constexpr int kStrip = 1280;
    constexpr int kRows = 6;
    constexpr int kFactor = 3;
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(kStrip) * kRows * 4U);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < strip.size(); i += 4) {
        // A fixed seed gives the same strip on each run, so a mismatch can be repeated. Only four
        // shades occur, which makes equal neighbours common among the edges.
        seed = seed * 1103515245U + 12345U;
        const std::uint8_t shade = static_cast<std::uint8_t>(((seed >> 16) % 4) * 80);
        strip[i] = shade;
        strip[i + 1] = static_cast<std::uint8_t>(255 - shade);
        strip[i + 2] = static_cast<std::uint8_t>(shade / 2);
        strip[i + 3] = 255;
    }
    struct Pan {
        int outgoing, incoming, margin;
    };
    for (const Pan pan : {Pan{5, 6, 40}, Pan{6, 5, 40}, Pan{5, 6, 0}}) {
        const int w = 320 + 2 * pan.margin;
        const ColumnSpan reach = pan_reach(pan.outgoing, pan.incoming, 5, pan.margin, w);
        const int reach_width = reach.end - reach.first;
        std::vector<std::uint8_t> reached(static_cast<std::size_t>(reach_width) * kRows * 4U);
        for (int row = 0; row < kRows; ++row) {
            // Rows must be cut one at a time, since a row of the strip is 1280 pixels long and a
            // row of the cut piece only reach_width.
            std::memcpy(reached.data() + static_cast<std::size_t>(row) * reach_width * 4U,
                        strip.data() + (static_cast<std::size_t>(row) * kStrip + reach.first) * 4U,
                        static_cast<std::size_t>(reach_width) * 4U);
        }
        enhance::LazyUpscaler whole(strip, kStrip, kRows, kFactor, "xbrz", stats);
        enhance::LazyUpscaler part(reached, reach_width, kRows, kFactor, "xbrz", stats);
        for (int r = 1; r <= 12; ++r) {
            const int x = pan_window_x(r / 12.0, pan.outgoing, pan.incoming, 5, pan.margin, w);
            whole.ensure(x, x + w);
            // The cut piece has its own column 0 at reach.first, so each position is shifted by
            // that much.
            part.ensure(x - reach.first, x - reach.first + w);
            const std::size_t run = static_cast<std::size_t>(w) * kFactor * 4U;
            for (int row = 0; row < kRows * kFactor; ++row) {
                const auto* a =
                    whole.output().data() +
                    (static_cast<std::size_t>(row) * kStrip + static_cast<std::size_t>(x)) * kFactor * 4U;
                // The row stride differs between the two outputs. For the first pan's last frame x
                // is 600, so the window starts 324 columns into the 728 of the cut piece, at byte
                // 3888 of an output row; its 4800 bytes end four source columns before the row
                // does.
                const auto* b = part.output().data() + (static_cast<std::size_t>(row) * reach_width +
                                                        static_cast<std::size_t>(x - reach.first)) *
                                                           kFactor * 4U;
                ASSERT_EQ(std::memcmp(a, b, run), 0)
                    << "pan " << pan.outgoing << ">" << pan.incoming << " margin " << pan.margin << " frame "
                    << r << " row " << row;
            }
        }
    }
}

}  // namespace
}  // namespace quorlix::presentation
