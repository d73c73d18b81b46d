/*
 * Holds two partial upscalers to the result of a whole upscale_rgba call, compared byte for byte.
 * IncrementalUpscaler redoes the box that changed since its last frame, so the order of calls
 * within a test matters; LazyUpscaler fills in columns as they are asked for. Equal pixels can't
 * show that work was saved, so many tests also wrap calls in calls_of and check how many areas
 * were upscaled and how large they were, borders of context included.
 */
#include "enhance/partial_upscale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "enhance/row_pool.h"
#include "enhance/upscale.h"
#include "tests/support/rgba_grid.h"

namespace quorlix::enhance {
namespace {

const char* const kIssueProfiles[] = {"native", "retro", "smooth", "eagle", "mmpx"};

// The width w is the row stride in pixels, so x and y must lie inside the picture: (100, 50) at
// width 320 writes the four bytes from (50 * 320 + 100) * 4 = 64400.
void set_pixel(Rgba& pic, int w, int x, int y, std::uint32_t v) {
    store_pixel(
        pic.data() +
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4U,
        v);
}

// A frame with a 16x16 sprite drawn at (sx, sy) over a busy background.
Rgba frame_with_sprite(int w, int h, int sx, int sy) {
    // The seed is fixed, so two frames of one size differ just where their sprites lie, which
    // keeps the changed box small.
    Rgba pic = test::busy_picture(w, h, 11);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The border and one diagonal give the profiles both straight and slanted edges to
            // work on.
            const bool edge = x == 0 || y == 0 || x == 15 || y == 15 || x == y;
            set_pixel(pic, w, sx + x, sy + y, edge ? 0xff0000ffU : 0xff00ff00U);
        }
    }
    return pic;
}

// Upscale calls made by `fn` into `stats`, from the call log.
template <typename Fn>
std::vector<UpscaleCall> calls_of(UpscaleStats& stats, Fn fn) {
    // Drops entries left by earlier logging, so the result holds just what fn causes. Reference
    // upscales made outside fn run with the log off and don't count.
    stats.take_log();
    stats.set_log_enabled(true);
    fn();
    stats.set_log_enabled(false);
    return stats.take_log();
}

TEST(IncrementalUpscaler, FirstCallAndIdenticalFrames) {
    quorlix::enhance::UpscaleStats stats;
    const Rgba frame = frame_with_sprite(64, 40, 10, 10);
    IncrementalUpscaler up;
    const auto first = calls_of(stats, [&] { up.upscale(frame, 64, 40, 2, "smooth", stats); });
    ASSERT_EQ(first.size(), 1U);
    EXPECT_EQ(first[0].width, 64);
    EXPECT_EQ(first[0].height, 40);
    const Rgba* stored = nullptr;
    // upscale returns a reference, so the pointer reaches the stored output without a copy, and
    // the check below shows that this output is still right though nothing was upscaled.
    const auto second = calls_of(stats, [&] { stored = &up.upscale(frame, 64, 40, 2, "smooth", stats); });
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(*stored, upscale_rgba(frame, 64, 40, 2, "smooth", stats));
}

// Two margins of four pixels are at work. The change at (100, 50) can affect columns 96 to 104 and
// rows 46 to 54, a 9x9 box that is replaced in the output. Scaling that box correctly takes four
// more pixels of context on each side, so the logged call is 9 + 8 = 17 pixels wide and high.
TEST(IncrementalUpscaler, SinglePixelChangeReplacesOnlyItsKeptBox) {
    quorlix::enhance::UpscaleStats stats;
    constexpr int kF = 3;
    Rgba frame = test::busy_picture(320, 200, 5);
    IncrementalUpscaler up;
    // A copy, because the next call updates the picture that the returned reference names.
    const Rgba before = up.upscale(frame, 320, 200, kF, "smooth", stats);
    set_pixel(frame, 320, 100, 50, 0x12345678U);
    Rgba after;
    const auto calls = calls_of(stats, [&] { after = up.upscale(frame, 320, 200, kF, "smooth", stats); });
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].width, 17);
    EXPECT_EQ(calls[0].height, 17);
    EXPECT_EQ(calls[0].factor, kF);
    EXPECT_EQ(after, upscale_rgba(frame, 320, 200, kF, "smooth", stats));
    for (int y = 0; y < 200 * kF; ++y) {
        // Output rows 138 to 164 at factor 3, from source rows 46 to 54. Pixels outside the box
        // must keep their old bytes exactly.
        const bool row_in = y >= kF * 46 && y < kF * 55;
        for (int x = 0; x < 320 * kF; ++x) {
            if (row_in && x >= kF * 96 && x < kF * 105) {
                continue;
            }
            const std::size_t at =
                (static_cast<std::size_t>(y) * 320U * kF + static_cast<std::size_t>(x)) * 4U;
            ASSERT_EQ(std::memcmp(&after[at], &before[at], 4), 0) << x << "," << y;
        }
    }
}

// The limit applies to the changed box before margins are added. Of 320x200 pixels, 160x200 is
// exactly half and still goes the partial way, although its upscaled area of 168x200 is above
// half; 161x200 is over the limit and takes the whole frame.
TEST(IncrementalUpscaler, BoxAboveHalfTheFrameUpscalesWhole) {
    quorlix::enhance::UpscaleStats stats;
    struct Case {
        int box_w;
        // Width of the logged call: 160 plus eight columns on the right, as the left side is cut
        // off at the frame's edge.
        int scaled_w;
    };
    for (const Case c : {Case{160, 168}, Case{161, 320}}) {
        Rgba frame = test::busy_picture(320, 200, 2);
        IncrementalUpscaler up;
        up.upscale(frame, 320, 200, 2, "retro", stats);
        // Changes in two opposite corners stretch the box over box_w columns and the full 200
        // rows.
        set_pixel(frame, 320, 0, 0, 0x01020304U);
        set_pixel(frame, 320, c.box_w - 1, 199, 0x01020304U);
        const auto calls = calls_of(stats, [&] { up.upscale(frame, 320, 200, 2, "retro", stats); });
        ASSERT_EQ(calls.size(), 1U);
        EXPECT_EQ(calls[0].width, c.scaled_w) << c.box_w;
        EXPECT_EQ(calls[0].height, 200);
    }
}

TEST(IncrementalUpscaler, ChangedShapeFactorOrProfileUpscalesWhole) {
    quorlix::enhance::UpscaleStats stats;
    const Rgba frame = frame_with_sprite(64, 40, 10, 10);
    IncrementalUpscaler up;
    up.upscale(frame, 64, 40, 2, "smooth", stats);
    // The lambda passes the same bytes each time, so a whole upscale can come just from the
    // changed arguments. The calls below build on one another: each differs from the one before it
    // in factor, profile or shape.
    const auto full = [&](int w, int h, int f, const char* p) {
        const auto calls = calls_of(stats, [&] { up.upscale(frame, w, h, f, p, stats); });
        return calls.size() == 1 && calls[0].width == w && calls[0].height == h;
    };
    EXPECT_TRUE(full(64, 40, 3, "smooth"));
    EXPECT_TRUE(full(64, 40, 3, "eagle"));
    // 40x64 has as many pixels as 64x40, so comparing buffer sizes alone would miss this change.
    EXPECT_TRUE(full(40, 64, 3, "eagle"));
    EXPECT_TRUE(full(64, 40, 3, "eagle"));
}

TEST(IncrementalUpscaler, UnknownProfileKeepsThePreviousState) {
    quorlix::enhance::UpscaleStats stats;
    const Rgba frame = frame_with_sprite(64, 40, 10, 10);
    IncrementalUpscaler up;
    const Rgba first = up.upscale(frame, 64, 40, 2, "mmpx", stats);
    // The throw must come before the kept frame, output or profile is touched; otherwise the
    // repeat below would upscale again or return a damaged picture.
    EXPECT_THROW(up.upscale(frame, 64, 40, 2, "xbr", stats), std::invalid_argument);
    Rgba again;
    const auto calls = calls_of(stats, [&] { again = up.upscale(frame, 64, 40, 2, "mmpx", stats); });
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(again, first);
    // Ten bytes are far short of the 64 * 40 * 4 = 10240 that the shape needs.
    EXPECT_THROW(up.upscale(Rgba(10), 64, 40, 2, "mmpx", stats), std::invalid_argument);
}

TEST(IncrementalUpscaler, MovedSpriteEqualsAFullUpscaleForEveryProfile) {
    quorlix::enhance::UpscaleStats stats;
    for (const char* name : kIssueProfiles) {
        for (int f = 2; f <= 6; ++f) {
            // One upscaler takes all three moves in turn, so an error left behind by one move
            // would still show in the next comparison. The positions include the top-left corner
            // and, with 80 + 16 = 96 and 48 + 16 = 64, the bottom-right one, where margins are cut
            // off.
            IncrementalUpscaler up;
            up.upscale(frame_with_sprite(96, 64, 20, 20), 96, 64, f, name, stats);
            for (const auto& [sx, sy] : {std::pair{23, 21}, std::pair{0, 0}, std::pair{80, 48}}) {
                const Rgba moved = frame_with_sprite(96, 64, sx, sy);
                ASSERT_EQ(up.upscale(moved, 96, 64, f, name, stats),
                          upscale_rgba(moved, 96, 64, f, name, stats))
                    << name << " x" << f << " at " << sx << "," << sy;
            }
        }
    }
}

// The area around a sprite moved by one pixel is too little work to wake the
// pool's workers, whatever the thread count; a whole frame is not.
TEST(IncrementalUpscaler, MovedSpriteStaysOnTheCallingThread) {
    quorlix::enhance::UpscaleStats stats;
    const Rgba first = frame_with_sprite(96, 64, 40, 20);
    // Old and new sprite together cover 17x16 pixels, and eight more on each side make 33x32.
    // Those 32 rows are enough to be shared by row count, so it is the small amount of work that
    // keeps the job on this thread.
    const Rgba moved = frame_with_sprite(96, 64, 41, 20);
    for (int threads : {2, 8}) {
        ScopedRowPool pool(threads);
        for (const char* name : kIssueProfiles) {
            for (int f = 2; f <= 4; ++f) {
                IncrementalUpscaler up;
                up.upscale(first, 96, 64, f, name, stats);
                // Read right before the partial call, because the whole upscales used for
                // comparison may raise the counter too.
                const std::uint64_t shared = pool.get().jobs_shared();
                const Rgba got = up.upscale(moved, 96, 64, f, name, stats);
                EXPECT_EQ(pool.get().jobs_shared(), shared) << name << " x" << f << " on " << threads;
                EXPECT_EQ(got, upscale_rgba(moved, 96, 64, f, name, stats))
                    << name << " x" << f << " on " << threads;
            }
        }
        // Shows that the counter does move with this pool; without it, the equality checks above
        // could pass for a counter that stands still.
        const std::uint64_t shared = pool.get().jobs_shared();
        upscale_rgba(test::busy_picture(320, 200, 1), 320, 200, 2, "native", stats);
        EXPECT_GT(pool.get().jobs_shared(), shared) << threads;
    }
}

TEST(LazyUpscaler, AsksOnlyForColumnsNotDoneWithFourColumnsOfContext) {
    quorlix::enhance::UpscaleStats stats;
    const Rgba pic = test::busy_picture(320, 200, 9);
    LazyUpscaler lazy(pic, 320, 200, 2, "smooth", stats);
    // Columns 0 to 48 plus four of context on the right give 52; there is nothing to the left. The
    // next call needs just 48 to 96, with context on both sides: 48 + 8 = 56.
    const auto first = calls_of(stats, [&] { lazy.ensure(0, 48); });
    const auto second = calls_of(stats, [&] { lazy.ensure(0, 96); });
    ASSERT_EQ(first.size(), 1U);
    ASSERT_EQ(second.size(), 1U);
    EXPECT_EQ(first[0].width, 52);
    EXPECT_EQ(second[0].width, 56);
    EXPECT_EQ(second[0].height, 200);
    EXPECT_TRUE(calls_of(stats, [&] { lazy.ensure(10, 10); }).empty());
    EXPECT_TRUE(calls_of(stats, [&] { lazy.ensure(20, 90); }).empty());
    EXPECT_FALSE(lazy.complete());
    // Ranges beyond the picture are cut to its columns, here 0 to 320.
    lazy.ensure(-50, 1000);
    EXPECT_TRUE(lazy.complete());
    EXPECT_EQ(lazy.output(), upscale_rgba(pic, 320, 200, 2, "smooth", stats));
}

TEST(LazyUpscaler, StepsInAnyOrderEqualAFullUpscaleForEveryProfile) {
    quorlix::enhance::UpscaleStats stats;
    const Rgba pic = test::busy_picture(100, 30, 4);
    for (const char* name : kIssueProfiles) {
        for (int f = 2; f <= 6; ++f) {
            LazyUpscaler lazy(pic, 100, 30, f, name, stats);
            // The steps cover a range with gaps around it, the left edge, an overlap with finished
            // columns 44 to 47, and a range past the right edge. The last one has two separate
            // gaps to fill, 5 to 40 and 70 to 95.
            for (const auto& [a, b] : {std::pair{40, 47}, std::pair{0, 5}, std::pair{44, 70},
                                       std::pair{95, 120}, std::pair{-3, 100}}) {
                lazy.ensure(a, b);
            }
            ASSERT_TRUE(lazy.complete());
            EXPECT_EQ(lazy.output(), upscale_rgba(pic, 100, 30, f, name, stats)) << name << " x" << f;
        }
    }
}

TEST(LazyUpscaler, FailuresLeaveColumnsNotDone) {
    quorlix::enhance::UpscaleStats stats;
    const Rgba pic = test::busy_picture(20, 10, 4);
    // An unknown profile passes the constructor and is reported by ensure, whereas a picture that
    // is too short is refused at construction.
    LazyUpscaler lazy(pic, 20, 10, 2, "xbr", stats);
    // Columns not ensured hold unspecified bytes: the failed run must leave
    // them exactly as they were.
    const Rgba before = lazy.output();
    ASSERT_EQ(before.size(), 40U * 20U * 4U);
    EXPECT_THROW(lazy.ensure(0, 20), std::invalid_argument);
    EXPECT_FALSE(lazy.complete());
    EXPECT_EQ(lazy.output(), before);
    const Rgba short_pic(20);
    EXPECT_THROW(LazyUpscaler(short_pic, 20, 10, 2, "smooth", stats), std::invalid_argument);
    // With no columns to do, ensure has no work and the picture counts as complete.
    LazyUpscaler empty(pic, 0, 10, 2, "smooth", stats);
    empty.ensure(0, 5);
    EXPECT_TRUE(empty.complete());
    EXPECT_TRUE(empty.output().empty());
}

}  // namespace
}  // namespace quorlix::enhance

namespace quorlix::enhance {
namespace {

// Factors below 1 copy the picture, so both upscalers lay it out at scale 1.
TEST(PartialUpscalers, FactorsBelowOneKeepCopyGeometry) {
    quorlix::enhance::UpscaleStats stats;
    Rgba frame = test::busy_picture(64, 40, 6);
    IncrementalUpscaler up;
    up.upscale(frame, 64, 40, 0, "smooth", stats);
    // Changes pixel (7, 5), so the second call has to patch a kept output that is laid out at
    // scale 1, not at the factor 0 it was given.
    store_pixel(frame.data() + (5U * 64U + 7U) * 4U, 0x0a0b0c0dU);
    EXPECT_EQ(up.upscale(frame, 64, 40, 0, "smooth", stats), frame);
    LazyUpscaler lazy(frame, 64, 40, -2, "eagle", stats);
    lazy.ensure(0, 30);
    lazy.ensure(30, 64);
    EXPECT_EQ(lazy.output(), frame);
}

}  // namespace
}  // namespace quorlix::enhance
