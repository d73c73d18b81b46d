/*
 * Checks the profile table and upscale_rgba against each other and against the scalers called
 * directly. The lookup tests fix which name and factor lead to which plan; the upscale tests then
 * expect byte-equal output from the scaler that plan stands for. Calls report into an UpscaleStats
 * passed by the caller, so a test that reads counts, log entries or one-time messages uses a fresh
 * object. The last two tests vary the threading, first inside one call through the row pool and
 * then with several callers sharing one statistics object.
 */
#include "enhance/upscale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "enhance/mmpx.h"
#include "enhance/pixel_scalers.h"
#include "enhance/row_pool.h"
#include "tests/support/rgba_grid.h"

namespace quorlix::enhance {
namespace {

// A small picture with enough variety that every scaler rule can fire.
Rgba pattern(int w, int h) {
    // Four bytes per pixel, with the factors widened before multiplying so the product is not
    // formed in int.
    Rgba out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4U);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                    static_cast<std::size_t>(x)) *
                                   4U];
            // Picks one of four colours from 3x2 blocks, flipping the low bit where x * y is a
            // multiple of 5. At (4, 3) it is 1 ^ 1 ^ 0 = 0; at (5, 3) the product 15 adds the flip
            // and gives 1. Colour 3 is transparent yet keeps a non-zero red, so mistakes in
            // handling alpha show up in the bytes.
            const int c = ((x / 3) ^ (y / 2) ^ (x * y % 5 == 0 ? 1 : 0)) & 3;
            p[0] = static_cast<std::uint8_t>(c * 80);
            p[1] = static_cast<std::uint8_t>(c == 2 ? 200 : 10);
            p[2] = 30;
            p[3] = static_cast<std::uint8_t>(c == 3 ? 0 : 255);
        }
    }
    return out;
}

// The list of names and the scaler rows must agree in order, since the index from find_scaler is
// expected to be the position in the list.
TEST(HdProfiles, TableOrderAndLookups) {
    const std::vector<std::string> expected{"native", "retro", "smooth",   "eagle",
                                            "xbrz",   "mmpx",  "omniscale"};
    EXPECT_EQ(supported_hd_profiles(), expected);
    // Comparing addresses shows that both calls hand back the same list rather than a fresh copy.
    EXPECT_EQ(&supported_hd_profiles(), &supported_hd_profiles());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Starts outside the seven valid positions, so a lookup that leaves the index unset fails
        // the check.
        std::size_t index = 99;
        const Scaler* row = find_scaler(expected[i], &index);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(index, i);
        EXPECT_EQ(row->name, expected[i]);
    }
    // Lookup is exact: no alias, case folding or trimming. The alias xbr becomes xbrz only through
    // canonical_hd_profile, which returns names it does not map, such as XBR, unchanged.
    EXPECT_EQ(find_scaler("xbr"), nullptr);
    EXPECT_EQ(find_scaler("Smooth"), nullptr);
    EXPECT_EQ(find_scaler(" smooth"), nullptr);
    EXPECT_EQ(canonical_hd_profile("xbr"), "xbrz");
    EXPECT_EQ(canonical_hd_profile("XBR"), "XBR");
    EXPECT_EQ(canonical_hd_profile("mmpx"), "mmpx");
}

TEST(HdProfiles, AlphaFromNearestAndLargestScale) {
    for (const char* name : {"native", "retro", "smooth", "eagle", "mmpx"}) {
        EXPECT_TRUE(find_scaler(name)->alpha_from_nearest) << name;
        EXPECT_EQ(max_hd_scale(name), 4) << name;
    }
    for (const char* name : {"xbrz", "omniscale"}) {
        EXPECT_FALSE(find_scaler(name)->alpha_from_nearest) << name;
        EXPECT_EQ(max_hd_scale(name), 6) << name;
    }
    // An unknown name gets 4 here rather than an error.
    EXPECT_EQ(max_hd_scale("nope"), 4);
}

TEST(HdProfiles, PlanForOutsideTwoToSixIsNearest) {
    const Scaler& smooth = *find_scaler("smooth");
    for (int f : {-1, 0, 1, 7, 100}) {
        // The address is compared, so the shared kNearest plan itself must come back, not an equal
        // one.
        EXPECT_EQ(&plan_for(smooth, f), &kNearest) << f;
    }
    EXPECT_EQ(plan_for(smooth, 4).kind, PlanKind::two_passes);
    // Factor 5 lies inside the 2 to 6 range, but smooth still resolves to a nearest plan there.
    EXPECT_EQ(plan_for(smooth, 5).kind, PlanKind::nearest);
}

TEST(HdProfiles, DescribeTexts) {
    struct Case {
        const char* name;
        int factor;
        const char* text;
    };
    // The factor is judged before the name: an unknown profile reads "none" at factors 0 and 1 and
    // becomes "unsupported" only from 2.
    const Case cases[] = {
        {"eagle", 3, "Scale3x (Eagle has no 3x form)"},
        {"mmpx", 3, "Scale3x (MMPX has no 3x form)"},
        {"smooth", 4, "Scale2x, two passes"},
        {"smooth", 2, "Scale2x"},
        {"smooth", 3, "Scale3x"},
        {"xbrz", 6, "xBRZ"},
        {"omniscale", 5, "OmniScale"},
        {"mmpx", 5, "nearest"},
        {"smooth", 7, "nearest"},
        {"retro", 2, "nearest"},
        {"smooth", 1, "none"},
        {"nope", 1, "none"},
        {"nope", 0, "none"},
        {"nope", 2, "unsupported"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe_hd_scaler(c.name, c.factor), c.text) << c.name << " x" << c.factor;
    }
}

// The copy at factor 1 happens without looking the profile up, and it still counts as a call.
TEST(UpscaleRgba, FactorOneCopiesWhateverTheNameAndCounts) {
    const Rgba src = pattern(5, 4);
    UpscaleStats stats;
    EXPECT_EQ(upscale_rgba(src, 5, 4, 1, "no such profile", stats), src);
    EXPECT_EQ(stats.calls(), 1U);
}

// The lookup fails before anything is recorded, so the count stays at 0. The message quotes the
// name as given, because upscale_rgba does not apply the xbr alias.
TEST(UpscaleRgba, UnknownProfileThrowsAndIsNotCounted) {
    const Rgba src = pattern(5, 4);
    UpscaleStats stats;
    try {
        upscale_rgba(src, 5, 4, 2, "xbr", stats);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "upscale_rgba: unsupported HD profile 'xbr'");
    }
    EXPECT_EQ(stats.calls(), 0U);
}

TEST(UpscaleRgba, ZeroSizeIsEmptyBeforeAnyScaler) {
    quorlix::enhance::UpscaleStats stats;
    EXPECT_TRUE(upscale_rgba({}, 0, 10, 2, "smooth", stats).empty());
    // The unknown name does not throw here, which shows that the empty size is handled before the
    // profile lookup.
    EXPECT_TRUE(upscale_rgba({}, 10, 0, 3, "no such profile", stats).empty());
}

TEST(UpscaleRgba, ShortSourceIsRejected) {
    quorlix::enhance::UpscaleStats stats;
    // 63 bytes, one short of the 64 a 4x4 picture needs. The factor 1 copy has to reject it as
    // well as the scaling path.
    const Rgba src(4 * 4 * 4 - 1);
    EXPECT_THROW(upscale_rgba(src, 4, 4, 2, "smooth", stats), std::invalid_argument);
    EXPECT_THROW(upscale_rgba(src, 4, 4, 1, "smooth", stats), std::invalid_argument);
}

TEST(UpscaleRgba, PlansRunTheirScalers) {
    quorlix::enhance::UpscaleStats stats;
    const Rgba src = pattern(9, 7);
    EXPECT_EQ(upscale_rgba(src, 9, 7, 2, "native", stats), nearest_scale(src, 9, 7, 2));
    EXPECT_EQ(upscale_rgba(src, 9, 7, 2, "retro", stats), nearest_scale(src, 9, 7, 2));
    EXPECT_EQ(upscale_rgba(src, 9, 7, 2, "smooth", stats), scale2x(src, 9, 7));
    EXPECT_EQ(upscale_rgba(src, 9, 7, 3, "smooth", stats), scale3x(src, 9, 7));
    // The second pass must be given the size the first one produced: 9x7 becomes 18x14, then
    // 36x28. Passing the source size again would read the rows at the wrong stride.
    EXPECT_EQ(upscale_rgba(src, 9, 7, 4, "smooth", stats), scale2x(scale2x(src, 9, 7), 18, 14));
    EXPECT_EQ(upscale_rgba(src, 9, 7, 2, "eagle", stats), eagle_2x(src, 9, 7));
    EXPECT_EQ(upscale_rgba(src, 9, 7, 4, "eagle", stats), eagle_2x(eagle_2x(src, 9, 7), 18, 14));
    EXPECT_EQ(upscale_rgba(src, 9, 7, 2, "mmpx", stats), mmpx_2x(src, 9, 7));
    EXPECT_EQ(upscale_rgba(src, 9, 7, 4, "mmpx", stats), mmpx_2x(mmpx_2x(src, 9, 7), 18, 14));
    EXPECT_EQ(upscale_rgba(src, 9, 7, 5, "mmpx", stats), nearest_scale(src, 9, 7, 5));
    EXPECT_EQ(upscale_rgba(src, 9, 7, 7, "smooth", stats), nearest_scale(src, 9, 7, 7));
    // Factors below 1 behave like factor 1 and return the source unchanged.
    for (int f : {0, -1}) {
        EXPECT_EQ(upscale_rgba(src, 9, 7, f, "eagle", stats), src) << f;
    }
}

TEST(UpscaleRgba, NoThreeXFormUsesScale3xAndSaysSoOnce) {
    const Rgba src = pattern(6, 5);
    // Once per profile for each owner of the statistics.
    for (int owner = 0; owner < 2; ++owner) {
        // A new owner must hear the message again, so the record of what was said has to live in
        // the statistics; a process-wide flag would leave the second round silent.
        UpscaleStats stats;
        for (const char* name : {"eagle", "mmpx"}) {
            // The capture spans both calls and the whole text is compared, so a repeated message
            // fails just as an absent one does.
            testing::internal::CaptureStderr();
            EXPECT_EQ(upscale_rgba(src, 6, 5, 3, name, stats), scale3x(src, 6, 5));
            EXPECT_EQ(upscale_rgba(src, 6, 5, 3, name, stats), scale3x(src, 6, 5));
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(said,
                      std::string("quorlix: hd-profile '") + name + "' has no 3x form; x3 uses Scale3x.\n")
                << owner;
        }
    }
}

// Screens with a black background show it as black without upscaling it.
TEST(UpscaleRgba, EveryProfileUpscalesOpaqueBlackToOpaqueBlack) {
    Rgba black(20U * 12U * 4U, 0);
    // Alpha is the fourth byte of each pixel, so the walk starts at 3 and steps by 4.
    for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    UpscaleStats stats;
    // Walks the scaler table itself, so a profile added there is covered without editing this
    // test.
    for (const Scaler& row : kScalers) {
        for (int factor = 2; factor <= 6; ++factor) {
            const Rgba up = upscale_rgba(black, 20, 12, factor, row.name, stats);
            // Stops on a wrong size before the loop below indexes the result. At factor 3 the 960
            // source bytes must become 8640.
            ASSERT_EQ(up.size(), black.size() * static_cast<std::size_t>(factor * factor)) << row.name;
            for (std::size_t i = 0; i < up.size(); i += 4) {
                // The OR is zero only when red, green and blue are all zero.
                ASSERT_EQ(up[i] | up[i + 1] | up[i + 2], 0) << row.name << " x" << factor << " at " << i / 4;
                ASSERT_EQ(up[i + 3], 255) << row.name << " x" << factor << " at " << i / 4;
            }
        }
    }
}

TEST(UpscaleRgba, CountsTimeAndLogsWhileLogIsOn) {
    const Rgba src = pattern(8, 8);
    UpscaleStats stats;
    upscale_rgba(src, 8, 8, 2, "smooth", stats);
    // The first call ran with the log off: it is counted but leaves no entry, hence 3 calls
    // against 2 entries below.
    EXPECT_TRUE(stats.take_log().empty());
    stats.set_log_enabled(true);
    upscale_rgba(src, 8, 8, 3, "smooth", stats);
    upscale_rgba(src, 8, 8, 1, "retro", stats);
    // Turning the log off keeps the entries already gathered; take_log then hands them over and
    // empties it.
    stats.set_log_enabled(false);
    const std::vector<UpscaleCall> log = stats.take_log();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0].width, 8);
    EXPECT_EQ(log[0].height, 8);
    EXPECT_EQ(log[0].factor, 3);
    EXPECT_EQ(log[1].factor, 1);
    EXPECT_GE(log[0].milliseconds, 0.0);
    // The total also includes the unlogged first call, so it may exceed the sum of the two
    // entries.
    EXPECT_GE(stats.milliseconds(), log[0].milliseconds + log[1].milliseconds);
    EXPECT_EQ(stats.calls(), 3U);
    EXPECT_TRUE(stats.take_log().empty());
    stats.zero();
    EXPECT_EQ(stats.calls(), 0U);
    EXPECT_EQ(stats.milliseconds(), 0.0);
}

}  // namespace
}  // namespace quorlix::enhance

namespace quorlix::enhance {
namespace {

const char* const kIssueProfiles[] = {"native", "retro", "smooth", "eagle", "mmpx"};

TEST(UpscaleRgba, OutputIsTheSameOnOneAndEightThreads) {
    quorlix::enhance::UpscaleStats stats;
    const Rgba src = test::busy_picture(45, 37, 3);
    for (const char* name : kIssueProfiles) {
        // Runs past the planned range on both sides: 1 is the plain copy and 7 falls back to
        // nearest.
        for (int f = 1; f <= 7; ++f) {
            Rgba one, eight;
            {
                // The braces end this pool before the next one is created, so each result comes
                // from its own thread count.
                ScopedRowPool pool(1);
                one = upscale_rgba(src, 45, 37, f, name, stats);
            }
            {
                ScopedRowPool pool(8);
                eight = upscale_rgba(src, 45, 37, f, name, stats);
            }
            ASSERT_EQ(one.size(), static_cast<std::size_t>(45 * f) * static_cast<std::size_t>(37 * f) * 4U)
                << name << f;
            EXPECT_EQ(one, eight) << name << " x" << f;
        }
    }
}

}  // namespace
}  // namespace quorlix::enhance

namespace quorlix::enhance {
namespace {

// The sprite-cache warmer's pattern: pool off, upscales on several threads.
TEST(UpscaleRgba, ConcurrentCallersLoseNoCountOrLogEntry) {
    const Rgba src = test::busy_picture(40, 40, 2);
    UpscaleStats unread;
    // Uses separate statistics so this call does not disturb the exact count of 100 below. It also
    // runs before the row pool is switched off, so the threads are compared with a result made
    // under the earlier setting.
    const Rgba expected = upscale_rgba(src, 40, 40, 2, "eagle", unread);
    set_parallel_rows_enabled(false);
    UpscaleStats stats;
    stats.set_log_enabled(true);
    std::vector<std::thread> threads;
    // The threads only count differences, and the main thread does the checking after they finish.
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                if (upscale_rgba(src, 40, 40, 2, "eagle", stats) != expected) {
                    mismatches.fetch_add(1);
                }
            }
        });
    }
    // Joining comes before any result is read, because the threads hold references to these
    // locals. Four threads of 25 calls must leave exactly 100 counts and 100 entries.
    for (std::thread& t : threads) {
        t.join();
    }
    // The switch outlives this test, so it is turned back on for those that follow.
    set_parallel_rows_enabled(true);
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(stats.calls(), 100U);
    EXPECT_EQ(stats.take_log().size(), 100U);
}

}  // namespace
}  // namespace quorlix::enhance
