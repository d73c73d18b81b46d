/*
 * Checks the fade arithmetic byte by byte, then the screens built on it. The byte tests fix the
 * rule that a darkness t becomes a factor k from 256 down to 0 and each colour v becomes (v * k)
 * >> 8. The later tests rely on that rule when they expect certain pixels at certain steps of a
 * sequence. There a Recorder stands in for the display: it keeps the presented frames, and its
 * result decides whether the sequence goes on.
 */
#include "presentation/screens/fade.h"

#include <gtest/gtest.h>

#include <cmath>

#include "enhance/row_pool.h"
#include "tests/presentation/screens/screen_test_support.h"

namespace quorlix::presentation {
namespace {

using screens_test::pixel;
using screens_test::solid;

// The two source pixels have alphas 0 and 77, so an alpha that was copied or scaled would show.
TEST(FadeRgba, DarkensEveryChannelByTheTruncatedFactorAndMakesAlphaOpaque) {
    const std::vector<std::uint8_t> src = {255, 128, 1, 0, 200, 100, 50, 77};
    struct Case {
        double t;
        std::vector<std::uint8_t> expected;
    };
    // The factor is 256 * (1 - t) cut to a whole number: t = 1/18 gives 241.8, so k = 241 and 255
    // becomes 61455 >> 8 = 240. At 0.5, k = 128 turns 255 into 127 and 1 into 0. A NaN counts as
    // full darkness, not as no fade.
    const Case cases[] = {
        {0.0, {255, 128, 1, 255, 200, 100, 50, 255}},
        {1.0, {0, 0, 0, 255, 0, 0, 0, 255}},
        {0.5, {127, 64, 0, 255, 100, 50, 25, 255}},
        {1.0 / 18, {240, 120, 0, 255, 188, 94, 47, 255}},  // k = 241
        {-3.0, {255, 128, 1, 255, 200, 100, 50, 255}},     // clamped
        {7.0, {0, 0, 0, 255, 0, 0, 0, 255}},
        {std::nan(""), {0, 0, 0, 255, 0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        // Starts with the wrong size and old bytes, which the call has to replace, not append to.
        std::vector<std::uint8_t> dst(3, 9);
        fade_rgba(dst, src, c.t);
        EXPECT_EQ(dst, c.expected) << c.t;
    }
    std::vector<std::uint8_t> dst(12, 9);
    // An empty source has to empty the output too, not leave the twelve old bytes.
    fade_rgba(dst, {}, 0.5);
    EXPECT_TRUE(dst.empty());
}

TEST(FadeRgba, EveryByteAtEveryFactorIsTheTruncatedProduct) {
    // Every value in every colour channel, at each of the 257 factors a
    // darkness can give: (v * k) >> 8, alpha 255.
    std::vector<std::uint8_t> src(256 * 4);
    for (int v = 0; v < 256; ++v) {
        // The three colours run differently, so swapped channels cannot pass, yet each still takes
        // all 256 values.
        src[v * 4] = static_cast<std::uint8_t>(v);
        src[v * 4 + 1] = static_cast<std::uint8_t>(255 - v);
        src[v * 4 + 2] = static_cast<std::uint8_t>(v ^ 0x5a);
        src[v * 4 + 3] = static_cast<std::uint8_t>(v);
    }
    std::vector<std::uint8_t> dst;
    for (int k = 0; k <= 256; ++k) {
        // k / 256 is exact in binary, so no rounding comes between t and the expected k.
        const double t = 1.0 - k / 256.0;
        ASSERT_EQ(fade_factor(t), k);
        fade_rgba(dst, src, t);
        for (std::size_t i = 0; i < src.size(); ++i) {
            const int expected = i % 4 == 3 ? 255 : (src[i] * k) >> 8;
            ASSERT_EQ(dst[i], expected) << "k " << k << " byte " << i;
        }
    }
}

TEST(FadeRgba, TheRowWorkersGiveThePerPixelResult) {
    FrameBuffer big = make_frame(1920, 1080);
    // A row is 7680 bytes, a multiple of 256, so i * 7 alone would make every row the same. The i
    // / 13 term makes neighbouring rows differ, so a row written to its neighbour's place is
    // noticed.
    for (std::size_t i = 0; i < big.pixels.size(); ++i)
        big.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
    std::vector<std::uint8_t> pooled;
    fade_rgba(pooled, big.pixels, 0.3);
    const int k = fade_factor(0.3);
    // 256 * 0.7 = 179.2, cut to 179.
    ASSERT_EQ(k, 179);
    for (std::size_t i = 0; i < big.pixels.size(); ++i) {
        const int expected = i % 4 == 3 ? 255 : (big.pixels[i] * k) >> 8;
        ASSERT_EQ(pooled[i], expected) << i;
    }
}

// The oracle is `fade_rgba` itself: a picture `fade_keeps` accepts must come
// back unchanged at every factor, and each rejected one must change at some.
TEST(FadeKeeps, IsTrueExactlyForPicturesEveryFadeGivesBackUnchanged) {
    struct Case {
        std::vector<std::uint8_t> rgba;
        bool keeps;
    };
    const Case cases[] = {
        {{}, true},
        {{0, 0, 0, 255}, true},
        {{0, 0, 0, 255, 0, 0, 0, 255}, true},
        {{0, 0, 0, 255, 0, 0, 1, 255}, false},  // one blue step
        {{0, 1, 0, 255}, false},
        {{1, 0, 0, 255}, false},
        {{0, 0, 0, 254}, false},  // a fade makes alpha opaque
        {{0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fade_keeps(c.rgba), c.keeps) << ::testing::PrintToString(c.rgba);
        bool unchanged = true;
        // Step 0 leaves the colours alone and can only catch the alpha. A colour value of 1 is
        // lost from step 1 on, where (1 * 241) >> 8 = 0.
        for (int k = 0; k <= 18; ++k) {
            std::vector<std::uint8_t> dst;
            fade_rgba(dst, c.rgba, k / 18.0);
            unchanged = unchanged && dst == c.rgba;
        }
        EXPECT_EQ(unchanged, c.keeps) << ::testing::PrintToString(c.rgba);
    }
}

TEST(FadeToBlack, PresentsStepsPlusOneFramesFromUnchangedToBlack) {
    const FrameBuffer frame = solid(4, 2, 200, 100, 36);
    screens_test::Recorder rec;
    int decorated = 0;
    EXPECT_TRUE(fade_to_black(
        frame, std::ref(rec), [&](FrameBuffer& f) { ++decorated, f.pixels[0] = 7; }, 18));
    ASSERT_EQ(rec.frames.size(), 19U);
    EXPECT_EQ(decorated, 19);
    EXPECT_EQ(pixel(rec.frames[0], 1, 1), (std::array<std::uint8_t, 4>{200, 100, 36, 255}));
    // Step 9 of 18 is t = 0.5 with k = 128, which halves the colours. Pixel (1, 1) is read because
    // the decoration overwrites the first byte of the frame.
    EXPECT_EQ(pixel(rec.frames[9], 1, 1), (std::array<std::uint8_t, 4>{100, 50, 18, 255}));
    EXPECT_EQ(pixel(rec.frames[18], 1, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    // The decoration comes after the fade: at step 5 the factor is 184, and a 7 faded by it would
    // have come out as 5.
    EXPECT_EQ(rec.frames[5].pixels[0], 7);  // the decoration reaches the present
}

TEST(FadeToBlack, StopsAtTheFirstFalsePresentAndPresentsNothingWithoutSteps) {
    const FrameBuffer frame = solid(2, 2, 10, 20, 30);
    screens_test::Recorder rec;
    // Presents count from 0, so the third is the first to fail, and it is recorded as well.
    rec.result = [](int n) { return n < 2; };
    EXPECT_FALSE(fade_to_black(frame, std::ref(rec), {}, 18));
    EXPECT_EQ(rec.frames.size(), 3U);
    // Having no steps is not a failure: the call returns true without presenting even the
    // unchanged frame.
    for (int steps : {0, -1}) {
        screens_test::Recorder none;
        EXPECT_TRUE(fade_to_black(frame, std::ref(none), {}, steps));
        EXPECT_TRUE(none.frames.empty()) << steps;
    }
}

// Index 3 fills the picture and gives (30, 200, 3). Pixel 5 takes the index under test, which may
// lie past the palette.
formats::Pc1Image picture(std::size_t palette_size, std::uint8_t index) {
    formats::Pc1Image image;
    image.width = 320;
    image.height = 200;
    for (std::size_t i = 0; i < palette_size; ++i) {
        image.palette.push_back({static_cast<std::uint8_t>(i * 10), 200, static_cast<std::uint8_t>(i)});
    }
    image.pixels.assign(64000, 3);
    image.pixels[5] = index;
    return image;
}

TEST(ShowPc1Screen, FadesInHoldsAndFadesOut) {
    const formats::Pc1Image image = picture(16, 20);
    screens_test::Recorder rec;
    EXPECT_TRUE(show_pc1_screen(image, 4, std::ref(rec), {}, true, true));
    ASSERT_EQ(rec.frames.size(), 19U + 4U + 19U);
    EXPECT_TRUE(screens_test::all_black(rec.frames[0]));
    EXPECT_EQ(pixel(rec.frames[18], 0, 0), (std::array<std::uint8_t, 4>{30, 200, 3, 255}));
    EXPECT_EQ(pixel(rec.frames[18], 5, 0),
              (std::array<std::uint8_t, 4>{0, 0, 0, 255}));  // index past the palette
    EXPECT_EQ(rec.frames[19].pixels, rec.frames[18].pixels);
    EXPECT_TRUE(screens_test::all_black(rec.frames.back()));
}

TEST(ShowPc1Screen, HoldCountsAndSkips) {
    const formats::Pc1Image image = picture(16, 3);
    screens_test::Recorder none;
    EXPECT_TRUE(show_pc1_screen(image, 0, std::ref(none), {}, false, false));
    EXPECT_TRUE(none.frames.empty());
    screens_test::Recorder skipped;
    // A skip ends the hold after its first frame and still counts as success, unlike a present
    // that fails.
    EXPECT_TRUE(show_pc1_screen(
        image, 40, std::ref(skipped), [] { return true; }, false, false));
    EXPECT_EQ(skipped.frames.size(), 1U);
    screens_test::Recorder failed;
    // Present 21 is the third hold frame after the 19 of the fade-in. Its failure leaves out the
    // rest of the hold and the whole fade-out.
    failed.result = [](int n) { return n != 21; };
    EXPECT_FALSE(show_pc1_screen(image, 40, std::ref(failed), {}, true, true));
    EXPECT_EQ(failed.frames.size(), 22U);
}

TEST(Pc1Frame, LaysTheIndicesOutAs320PixelRowsWhateverTheDeclaredSize) {
    formats::Pc1Image image;
    image.width = 10;
    image.height = 10;
    image.palette = {{1, 2, 3}, {4, 5, 6}};
    // 330 indices fill row 0 and ten pixels of row 1, so (9, 1) is the last one set. The pixel
    // after it stays fully transparent, whereas an index past the palette gives opaque black.
    image.pixels = std::vector<std::uint8_t>(330, 1);
    const FrameBuffer f = pc1_frame(image);
    EXPECT_EQ(pixel(f, 9, 1), (std::array<std::uint8_t, 4>{4, 5, 6, 255}));
    EXPECT_EQ(pixel(f, 10, 1), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));  // beyond the indices
}

}  // namespace
}  // namespace quorlix::presentation
