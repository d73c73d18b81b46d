/*
 * Tests the xBRZ scaler at two levels: xbrz_scale, which takes RGBA bytes, and the underlying
 * xbrz::scale and scale_rows, which take packed words and a band of source rows. Shape tests build
 * small pictures and measure where edges land, while equality tests demand the same output for
 * different bands, thread counts and distance paths. Goldens and checksums then hold the exact
 * pixels, so an intended change in output means renewing them. The helpers at the top convert
 * between the byte layout and the two word layouts, which must not be mixed up.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "enhance/pixel_scalers.h"
#include "enhance/row_pool.h"
#include "enhance/upscale.h"
#include "enhance/xbrz_adapter.h"
#include "enhance/xbrz_kit.h"
#include "formats/hash.h"
#include "tests/support/png_io.h"
#include "tests/support/test_pictures.h"

namespace quorlix::enhance {
namespace {

// Packs a pixel with red in the top byte and alpha in the lowest, the order of the colour
// constants in these tests. The width is in output pixels when a scaled picture is read, and
// nothing checks the bounds. In a picture 4 wide, pixel (2, 1) starts at byte 24.
std::uint32_t rgba_at(const Rgba& pic, int w, int x, int y) {
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4U;
    return static_cast<std::uint32_t>(pic[at]) << 24 | static_cast<std::uint32_t>(pic[at + 1]) << 16 |
           static_cast<std::uint32_t>(pic[at + 2]) << 8 | pic[at + 3];
}

// Black below the diagonal (x < y), `above` elsewhere: a 45-degree staircase.
Rgba staircase(int n, std::uint32_t below, std::uint32_t above) {
    Rgba pic = test::flat_picture(n, n, above);
    for (int y = 0; y < n; ++y) {
        // Row y gets y pixels of the lower colour: none in row 0, three in row 3. The diagonal
        // itself keeps the upper colour.
        for (int x = 0; x < y; ++x) {
            test::put_rgba(pic, n, x, y, below);
        }
    }
    return pic;
}

// Shared by the direct calls to xbrz::scale and scale_rows. Their pixels are compared only with
// each other, never with those of xbrz_scale, so these values need not match the ones the adapter
// uses.
const xbrz::ScalerCfg kCfg{30, 4, 3.6, 2.4, 0};

// Converts to the layout the underlying scaler takes, with alpha in the top byte, unlike rgba_at.
// The bytes 11 22 33 44 in hex become 0x44112233.
std::vector<std::uint32_t> argb_of(const Rgba& pic) {
    std::vector<std::uint32_t> out(pic.size() / 4);
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k] = static_cast<std::uint32_t>(pic[4 * k + 3]) << 24 |
                 static_cast<std::uint32_t>(pic[4 * k]) << 16 |
                 static_cast<std::uint32_t>(pic[4 * k + 1]) << 8 | pic[4 * k + 2];
    }
    return out;
}

TEST(Xbrz, OnePixelGivesAUniformBlock) {
    // Four different bytes in 0x10203040 would expose swapped channels, and the last colour covers
    // a fully transparent pixel.
    for (std::uint32_t colour : {0x000000ffU, 0xff8000ffU, 0x10203040U, 0x00000000U}) {
        const Rgba pic = test::flat_picture(1, 1, colour);
        for (int f = 2; f <= 6; ++f) {
            EXPECT_EQ(xbrz_scale(pic, 1, 1, f), test::flat_picture(f, f, colour)) << f;
        }
    }
}

TEST(Xbrz, FrameSizes) {
    const Rgba frame = test::game_like_frame(320, 200);
    EXPECT_EQ(xbrz_scale(frame, 320, 200, 2).size(), 640U * 400U * 4U);
    // The scaler itself sees the frame with its border: 324x204 in, 648x408 out.
    const std::vector<std::uint32_t> padded(324U * 204U, 0xff000000U);
    // One word short of the full target, which must be refused; the exact size is accepted below.
    std::vector<std::uint32_t> scaled(648U * 408U - 1);
    EXPECT_THROW(xbrz::scale(2, padded, scaled, 324, 204, kCfg, 0, 204, xbrz::DistancePath::direct),
                 std::invalid_argument);
    scaled.resize(648U * 408U);
    EXPECT_NO_THROW(xbrz::scale(2, padded, scaled, 324, 204, kCfg, 0, 204, xbrz::DistancePath::direct));
}

// These shapes hold no diagonal edge to smooth, so the result must equal nearest scaling byte for
// byte.
TEST(Xbrz, FlatAreasStraightEdgesDitherAndLonePixelsStayBlocks) {
    const int n = 12;
    std::vector<Rgba> pictures;
    pictures.push_back(test::flat_picture(n, n, 0x336699ffU));
    Rgba halves = test::flat_picture(n, n, 0x000000ffU);
    // Copied while halves is still plain black; taken after the loop it would carry the white half
    // too.
    Rgba checker = halves;
    Rgba lone = test::flat_picture(n, n, 0x2040c0ffU);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (y >= n / 2) {
                test::put_rgba(halves, n, x, y, 0xffffffffU);
            }
            if ((x + y) % 2 == 1) {
                test::put_rgba(checker, n, x, y, 0xe0e0e0ffU);
            }
        }
    }
    // Both pixels lie away from the border and from each other, so each is judged against plain
    // background.
    test::put_rgba(lone, n, 5, 6, 0xff2020ffU);
    test::put_rgba(lone, n, 9, 2, 0xffff00ffU);
    pictures.push_back(halves);
    pictures.push_back(checker);
    pictures.push_back(lone);
    for (std::size_t p = 0; p < pictures.size(); ++p) {
        for (int f = 2; f <= 6; ++f) {
            EXPECT_EQ(xbrz_scale(pictures[p], n, n, f), nearest_scale(pictures[p], n, n, f))
                << "picture " << p << " factor " << f;
        }
    }
}

TEST(Xbrz, DiagonalStaircaseBecomesAStraightSmoothEdge) {
    const int n = 24;
    const Rgba pic = staircase(n, 0x000000ffU, 0xffffffffU);
    for (int f = 2; f <= 6; ++f) {
        SCOPED_TRACE(f);
        const Rgba out = xbrz_scale(pic, n, n, f);
        const int size = n * f;
        int previous = -1;
        // Rows well inside the picture: the black-to-white transition moves
        // one output pixel per output row (nearest scaling would jump f pixels
        // every f rows), with blended pixels on it and clean colours around.
        for (int y = 4 * f; y < size - 4 * f; ++y) {
            int edge = -1;
            int blended = 0;
            for (int x = 0; x < size; ++x) {
                const std::uint32_t v = rgba_at(out, size, x, y);
                const int r = static_cast<int>(v >> 24);
                // Both colours are opaque greys, so a blend that changed alpha or tinted a channel
                // would be an error. It also lets red alone stand for brightness below.
                ASSERT_EQ(v & 0xffU, 0xffU);
                ASSERT_TRUE(r == static_cast<int>((v >> 16) & 0xffU) &&
                            r == static_cast<int>((v >> 8) & 0xffU));
                if (r > 0 && r < 255) {
                    ++blended;
                    // Blends must stay within one source pixel of the diagonal. For factor 4 and
                    // row 40 the centre is 38, so x may run from 34 to 42.
                    EXPECT_LE(std::abs(x - (y - f / 2)), f) << "blend far from the edge at " << x << "," << y;
                }
                // The edge is the first pixel at least half way to white, so the blended pixels do
                // not blur its position.
                if (edge < 0 && r >= 128) {
                    edge = x;
                }
            }
            EXPECT_GE(blended, 1) << "row " << y;
            // The first row has no earlier edge to compare with.
            if (previous >= 0) {
                EXPECT_EQ(edge, previous + 1) << "row " << y;
            }
            previous = edge;
        }
    }
}

TEST(Xbrz, TwoToOneSlopesBecomeStraightLines) {
    // Black where x < 2y (a shallow 2:1 staircase) and, mirrored across the
    // diagonal, where y < 2x (a steep one): the edge moves two output pixels
    // per output row (or column) rather than jumping 2f every f.
    const int n = 24;
    for (bool shallow : {true, false}) {
        // The long side follows the run of the slope: 48x24 for shallow and 24x48 for steep. That
        // way the edge crosses the picture without leaving it early.
        const int w = shallow ? 2 * n : n;
        const int h = shallow ? n : 2 * n;
        Rgba pic = test::flat_picture(w, h, 0xffffffffU);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (shallow ? x < 2 * y : y < 2 * x) {
                    test::put_rgba(pic, w, x, y, 0x000000ffU);
                }
            }
        }
        for (int f = 2; f <= 6; ++f) {
            SCOPED_TRACE(testing::Message() << (shallow ? "shallow" : "steep") << " factor " << f);
            const Rgba out = xbrz_scale(pic, w, h, f);
            int previous = -1;
            // A line is an output row for the shallow slope and an output column for the steep
            // one. Lines from source positions 6 to 17 of 24 are used, where the edge lies well
            // inside.
            for (int line = 6 * f; line < 18 * f; ++line) {
                int edge = -1;
                // Scans across the edge along the long side, 48 source pixels times the factor in
                // both cases, and stops at the first light pixel.
                for (int k = 0; k < 2 * n * f && edge < 0; ++k) {
                    const std::uint32_t v =
                        shallow ? rgba_at(out, w * f, k, line) : rgba_at(out, w * f, line, k);
                    if ((v >> 24) >= 128) {
                        edge = k;
                    }
                }
                if (previous >= 0) {
                    EXPECT_EQ(edge - previous, 2) << "at " << line;
                }
                previous = edge;
            }
        }
    }
}

TEST(Xbrz, ThinDiagonalLineIsSmoothedOnBothSides) {
    const int n = 16;
    Rgba pic = test::flat_picture(n, n, 0xffffffffU);
    for (int k = 0; k < n; ++k) {
        test::put_rgba(pic, n, k, k, 0x000000ffU);
    }
    const Rgba out = xbrz_scale(pic, n, n, 4);
    // The pixels beside the line get their corners facing it darkened.
    const std::uint32_t beside = rgba_at(out, n * 4, 8 * 4 + 0, 7 * 4 + 3);  // bottom-left of (8, 7)
    EXPECT_LT(beside >> 24, 0xffU);
    EXPECT_EQ(rgba_at(out, n * 4, 8 * 4 + 3, 7 * 4 + 0), 0xffffffffU);  // its far corner stays white
}

TEST(Xbrz, AlphaTravelsLikeAColourChannel) {
    // An opaque white shape over a transparent background is detected and
    // blended exactly like the same shape in white over black: its alpha
    // follows the other picture's red, and its colour stays white.
    const int n = 20;
    const Rgba opaque = staircase(n, 0x000000ffU, 0xffffffffU);
    // Differs from the other picture only in the alpha of the dark part, so a scaler that ignored
    // alpha when finding edges would still blend here, but one that left alpha unblended would
    // fail.
    const Rgba sprite = staircase(n, 0x00000000U, 0xffffffffU);
    for (int f = 2; f <= 6; ++f) {
        const Rgba a = xbrz_scale(opaque, n, n, f);
        const Rgba b = xbrz_scale(sprite, n, n, f);
        for (std::size_t k = 0; k < a.size(); k += 4) {
            ASSERT_EQ(b[k + 3], a[k]) << "factor " << f << " byte " << k;
            // A fully transparent result shows no colour, so only pixels with some alpha are held
            // to white.
            if (b[k + 3] != 0) {
                ASSERT_EQ(b[k], 255) << "factor " << f << " byte " << k;
            }
        }
    }
    // A uniform translucent picture keeps its alpha everywhere.
    const Rgba glass = test::flat_picture(7, 5, 0x80c0ff4dU);
    EXPECT_EQ(xbrz_scale(glass, 7, 5, 3), test::flat_picture(21, 15, 0x80c0ff4dU));
}

TEST(Xbrz, SameBytesOnOneOrEightThreads) {
    const Rgba frame = test::game_like_frame(320, 200);
    for (int f : {2, 5}) {
        Rgba one;
        Rgba eight;
        {
            // Each pool lives only for its own block, so the two results really come from
            // different thread counts.
            ScopedRowPool pool(1);
            one = xbrz_scale(frame, 320, 200, f);
        }
        {
            ScopedRowPool pool(8);
            eight = xbrz_scale(frame, 320, 200, f);
        }
        EXPECT_EQ(one, eight) << f;
    }
}

TEST(Xbrz, AnyBandSplitGivesTheSameRows) {
    const int w = 23;
    const int h = 19;
    const std::vector<std::uint32_t> src = argb_of(test::patterned_picture(w, h, 9));
    for (std::size_t f = 2; f <= 6; ++f) {
        // Each source pixel becomes f * f words: the 437 pixels of this picture need 3933 at
        // factor 3.
        std::vector<std::uint32_t> whole(src.size() * f * f);
        xbrz::scale(f, src, whole, w, h, kCfg, 0, h, xbrz::DistancePath::direct);
        // Holds zeros at first, so a row that no band writes would differ from the whole picture
        // wherever its pixels are not zero.
        std::vector<std::uint32_t> banded(whole.size());
        // Neighbouring cuts form half-open bands of source rows. The bands -5 to 0 and 19 to 40
        // lie outside the 19 rows and must write nothing, while 0 to 1 and 18 to 19 cover the
        // first and last row alone.
        const int cuts[] = {-5, 0, 1, 2, 7, 8, 18, 19, 40};
        for (std::size_t c = 0; c + 1 < std::size(cuts); ++c) {
            xbrz::scale(f, src, banded, w, h, kCfg, cuts[c], cuts[c + 1], xbrz::DistancePath::direct);
        }
        EXPECT_EQ(banded, whole) << f;
        // The distance table must be a pure speed choice: its pixels have to equal those of the
        // direct computation.
        std::vector<std::uint32_t> tabled(whole.size());
        xbrz::scale(f, src, tabled, w, h, kCfg, 0, h, xbrz::DistancePath::table);
        EXPECT_EQ(tabled, whole) << f;
    }
    const Rgba pic = test::patterned_picture(w, h, 4);
    EXPECT_EQ(xbrz_scale_with(pic, w, h, 3, XbrzDistance::table), xbrz_scale(pic, w, h, 3));
}

TEST(Xbrz, RowByRowOutputIsTheWholeTargetsRows) {
    const int w = 23;
    const int h = 19;
    const std::vector<std::uint32_t> src = argb_of(test::patterned_picture(w, h, 6));
    for (std::size_t f = 2; f <= 6; ++f) {
        std::vector<std::uint32_t> whole(src.size() * f * f);
        xbrz::scale(f, src, whole, w, h, kCfg, 0, h, xbrz::DistancePath::direct);
        std::vector<std::uint32_t> rows;
        int next = 0;
        // The sink receives the source row number and the f output rows made from it, 23 * 3 * 3 =
        // 207 words at factor 3. The words are copied at once, so the test does not depend on how
        // long the span stays valid.
        const xbrz::RowSink collect = [&](int y, std::span<const std::uint32_t> got) {
            EXPECT_EQ(y, next);
            EXPECT_EQ(got.size(), static_cast<std::size_t>(w) * f * f);
            rows.insert(rows.end(), got.begin(), got.end());
            ++next;
        };
        // The counter runs on across the calls, so each band must begin where the last one ended.
        // The band -3 to 0 delivers nothing, and 18 to 30 delivers just row 18.
        const int cuts[] = {-3, 0, 1, 6, 7, 18, 30};
        for (std::size_t c = 0; c + 1 < std::size(cuts); ++c) {
            xbrz::scale_rows(f, src, w, h, kCfg, cuts[c], cuts[c + 1], xbrz::DistancePath::direct, collect);
        }
        EXPECT_EQ(next, h);
        EXPECT_EQ(rows, whole) << f;
    }
    // Neither the refused calls nor the empty ones may reach the sink. An unsupported factor and a
    // short source throw, while zero width and the empty band 5 to 5 return quietly.
    int calls = 0;
    const xbrz::RowSink count = [&](int, std::span<const std::uint32_t>) { ++calls; };
    EXPECT_THROW(xbrz::scale_rows(7, src, w, h, kCfg, 0, h, xbrz::DistancePath::direct, count),
                 std::invalid_argument);
    EXPECT_THROW(
        xbrz::scale_rows(2, std::span(src).first(10), w, h, kCfg, 0, h, xbrz::DistancePath::direct, count),
        std::invalid_argument);
    xbrz::scale_rows(2, src, 0, h, kCfg, 0, h, xbrz::DistancePath::direct, count);
    xbrz::scale_rows(2, src, w, h, kCfg, 5, 5, xbrz::DistancePath::direct, count);
    EXPECT_EQ(calls, 0);
}

// With one or two pixels in a direction, nearly every neighbour the scaler looks at lies outside
// the picture. Whole and row-by-row runs must treat those positions alike.
TEST(Xbrz, ThinPicturesKeepTheirSizeAndBands) {
    for (auto [w, h] :
         {std::pair{1, 7}, std::pair{7, 1}, std::pair{2, 3}, std::pair{3, 2}, std::pair{2, 2}}) {
        const Rgba pic = test::patterned_picture(w, h, static_cast<std::uint32_t>(w * 10 + h));
        const std::vector<std::uint32_t> src = argb_of(pic);
        for (int f = 2; f <= 6; ++f) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " factor " << f);
            EXPECT_EQ(xbrz_scale(pic, w, h, f).size(), static_cast<std::size_t>(w * f * h * f) * 4U);
            const auto fz = static_cast<std::size_t>(f);
            std::vector<std::uint32_t> whole(src.size() * fz * fz);
            std::vector<std::uint32_t> rows(whole.size());
            xbrz::scale(fz, src, whole, w, h, kCfg, 0, h, xbrz::DistancePath::direct);
            for (int y = 0; y < h; ++y) {
                // Each call writes one source row into the shared full-size target, so the bands
                // have to place themselves by row number.
                xbrz::scale(fz, src, rows, w, h, kCfg, y, y + 1, xbrz::DistancePath::direct);
            }
            EXPECT_EQ(rows, whole);
        }
    }
}

// The patterned picture at every factor, compared with pictures looked at:
// cut diagonals, 2:1 slopes and rounded inner corners.
TEST(Xbrz, PatternedPictureGoldens) {
    const Rgba pic = test::patterned_picture(16, 16, 7);
    // Every factor has its own golden: factor 3 is held against xbrz_pattern_x3.png at 48x48.
    for (int f = 2; f <= 6; ++f) {
        const Rgba up = xbrz_scale(pic, 16, 16, f);
        const test::RgbaImage image{16 * f, 16 * f, {up.begin(), up.end()}};
        const std::string name = "xbrz_pattern_x" + std::to_string(f) + ".png";
        EXPECT_EQ(test::compare_with_golden(test::golden_path("enhance", name), image), "") << f;
    }
}

TEST(Xbrz, FrameRegressionChecksums) {
    // The whole frame at every factor, on one thread and on two, so that any
    // change in how bands, padding or cropping are handled shows.
    const Rgba frame = test::game_like_frame(320, 200);
    // Ordered by factor from 2 to 6, hence the index f - 2 below. Both thread counts are held to
    // the same five values, so a difference that appears on two threads only points at the bands
    // and not at the scaling rules.
    const char* const expected[5] = {"5742f29215cb8362", "98434a86e22f6fe0", "5e8aa6a9f8c43dbe",
                                     "300482e2ae7ab25d", "6ed11633c2a1ec71"};
    for (int threads : {1, 2}) {
        ScopedRowPool pool(threads);
        for (int f = 2; f <= 6; ++f) {
            EXPECT_EQ(formats::hash_hex(formats::hash_bytes(xbrz_scale(frame, 320, 200, f))), expected[f - 2])
                << f << " on " << threads << " threads";
        }
    }
}

TEST(Xbrz, BusyPictureRegressionChecksums) {
    // Odd sizes and every kind of pixel of the patterned picture, in bands.
    const Rgba pic = test::patterned_picture(61, 37, 5);
    const char* const expected[5] = {"9cd620947dc4c076", "3229040102b5e597", "5ff5df2dcca728d9",
                                     "389fd51b252b4a79", "55f6178c6570a7a1"};
    // With 37 rows, three threads cannot share the picture evenly, so uneven bands are covered
    // too.
    for (int threads : {1, 3}) {
        ScopedRowPool pool(threads);
        for (int f = 2; f <= 6; ++f) {
            EXPECT_EQ(formats::hash_hex(formats::hash_bytes(xbrz_scale(pic, 61, 37, f))), expected[f - 2])
                << f << " on " << threads << " threads";
        }
    }
}

TEST(Xbrz, EmptyAndInvalidPictures) {
    const Rgba none;
    // A zero or negative side counts as an empty picture and gives an empty result, not an error,
    // even though the buffer is empty.
    for (auto [w, h] :
         {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}, std::pair{-2, 3}, std::pair{3, -2}}) {
        for (int f = 2; f <= 6; ++f) {
            EXPECT_TRUE(xbrz_scale(none, w, h, f).empty()) << w << "x" << h << " factor " << f;
        }
    }
    const Rgba pic = test::flat_picture(4, 4, 0xffffffffU);
    // The adapter accepts factors 2 to 6 only, unlike upscale_rgba, which copies or falls back to
    // nearest outside them.
    for (int f : {-1, 0, 1, 7}) {
        EXPECT_THROW(xbrz_scale(pic, 4, 4, f), std::invalid_argument) << f;
    }
    // Drops one whole pixel, leaving 15 of the 16 that 4x4 needs.
    EXPECT_THROW(xbrz_scale(Rgba(pic.begin(), pic.end() - 4), 4, 4, 2), std::invalid_argument);
    const std::vector<std::uint32_t> src(16, 0xff000000U);
    // Large enough for factor 7, 16 * 49 words, so the refusal below must come from the factor and
    // not from a short target.
    std::vector<std::uint32_t> trg(16 * 49);
    EXPECT_THROW(xbrz::scale(7, src, trg, 4, 4, kCfg, 0, 4, xbrz::DistancePath::direct),
                 std::invalid_argument);
    EXPECT_THROW(xbrz::scale(2, std::span(src).first(15), trg, 4, 4, kCfg, 0, 4, xbrz::DistancePath::direct),
                 std::invalid_argument);
    // Zero width is no error here either, and buffers larger than needed are accepted.
    EXPECT_NO_THROW(xbrz::scale(2, src, trg, 0, 4, kCfg, 0, 4, xbrz::DistancePath::direct));
}

// Ties the profile name to the adapter: going through upscale_rgba must add nothing to the pixels.
TEST(Xbrz, IsTheProfilesScalerAtEveryFactor) {
    quorlix::enhance::UpscaleStats stats;
    const Rgba pic = test::patterned_picture(12, 9, 2);
    for (int f = 2; f <= 6; ++f) {
        EXPECT_EQ(upscale_rgba(pic, 12, 9, f, "xbrz", stats), xbrz_scale(pic, 12, 9, f)) << f;
    }
}

}  // namespace
}  // namespace quorlix::enhance
