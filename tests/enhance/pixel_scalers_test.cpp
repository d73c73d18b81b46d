/*
 * Pins down the pixel scalers with small pictures written as rows of letters. grid_picture turns
 * letters into pixels through kPal and grid_text turns the output back, so expected results can be
 * read as drawings. Properties shared by the fixed-factor scalers run over the kFixed table, with
 * nearest_scale as the plain reference, while hand-made golden patterns cover the rules of single
 * scalers.
 */
#include "enhance/pixel_scalers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "enhance/mmpx.h"
#include "tests/support/rgba_grid.h"

namespace quorlix::enhance {
namespace {

using test::grid_picture;
using test::grid_text;
using Rows = std::vector<std::string>;

// Some entries differ in alpha alone and some in colour alone, so a scaler that compares just part
// of a pixel gives a different drawing.
const test::Palette kPal{
    {'X', {200, 40, 40, 255}}, {'Y', {20, 90, 200, 255}}, {'y', {20, 90, 200, 0}},  // Y with alpha 0
    {'x', {200, 40, 40, 0}},                                                        // X with alpha 0
    {'z', {7, 7, 7, 0}},  // another transparent colour
    {'.', {0, 0, 0, 255}},
};

struct Named {
    const char* name;
    // The factor built into fn, needed to read its output: a picture w wide comes back w * k wide.
    int k;
    Rgba (*fn)(RgbaView, int, int);
};

const Named kFixed[] = {
    {"scale2x", 2, scale2x}, {"scale3x", 3, scale3x}, {"eagle_2x", 2, eagle_2x}, {"mmpx_2x", 2, mmpx_2x}};

// A single pixel has no real neighbours, so this checks that reading past the edges brings in no
// foreign colour.
TEST(PixelScalers, OnePixelBecomesABlock) {
    const Rgba one = grid_picture({"X"}, kPal);
    for (const Named& s : kFixed) {
        EXPECT_EQ(grid_text(s.fn(one, 1, 1), s.k, kPal),
                  Rows(static_cast<std::size_t>(s.k), std::string(static_cast<std::size_t>(s.k), 'X')))
            << s.name;
    }
    EXPECT_EQ(grid_text(nearest_scale(one, 1, 1, 5), 5, kPal), Rows(5, "XXXXX"));
}

TEST(PixelScalers, OneColourStaysOneColour) {
    const Rgba plain = grid_picture({"XXXXXXX", "XXXXXXX", "XXXXXXX", "XXXXXXX"}, kPal);
    for (const Named& s : kFixed) {
        EXPECT_EQ(s.fn(plain, 7, 4), nearest_scale(plain, 7, 4, s.k)) << s.name;
    }
}

TEST(PixelScalers, NearestCopiesBlocksAndCopiesForSmallFactors) {
    const Rgba src = grid_picture({"XY", "Y."}, kPal);
    EXPECT_EQ(grid_text(nearest_scale(src, 2, 2, 3), 6, kPal),
              (Rows{"XXXYYY", "XXXYYY", "XXXYYY", "YYY...", "YYY...", "YYY..."}));
    for (int f : {1, 0, -2}) {
        EXPECT_EQ(nearest_scale(src, 2, 2, f), src) << f;
    }
}

// In XY over YX, the top-left X has Y both to its right and below, so its bottom-right corner
// turns Y and its block becomes XX over XY. The other three blocks follow by symmetry.
TEST(PixelScalers, Scale2xDiagonalGolden) {
    const Rows golden{"XXYY", "XYXY", "YXYX", "YYXX"};
    // Alpha-only and colour-only differences between transparent pixels both count.
    for (const char* pair : {"XY", "Xy", "yz"}) {
        const char a = pair[0], b = pair[1];
        const Rgba src = grid_picture({std::string{a, b}, std::string{b, a}}, kPal);
        Rows expected = golden;
        for (std::string& row : expected) {
            for (char& c : row) {
                // Rewrites the golden drawing in the letters of the pair. One test per character
                // matters: replacing X and then Y in two passes could change a letter twice.
                c = c == 'X' ? a : b;
            }
        }
        EXPECT_EQ(grid_text(scale2x(src, 2, 2), 4, kPal), expected) << pair;
    }
}

// Here the top-left X becomes XXX, XXY, XYY: besides the corner facing the two Y neighbours, the
// middle cells of the right and bottom sides turn Y as well.
TEST(PixelScalers, Scale3xDiagonalGolden) {
    const Rows golden{"XXXYYY", "XXYXYY", "XYYXXY", "YXXYYX", "YYXYXX", "YYYXXX"};
    // "Xx" differ only in alpha.
    for (const char* pair : {"Xy", "Xx"}) {
        const char a = pair[0], b = pair[1];
        const Rgba src = grid_picture({std::string{a, b}, std::string{b, a}}, kPal);
        Rows expected = golden;
        for (std::string& row : expected) {
            for (char& c : row) {
                c = c == 'X' ? a : b;
            }
        }
        EXPECT_EQ(grid_text(scale3x(src, 2, 2), 6, kPal), expected) << pair;
    }
}

TEST(PixelScalers, EagleFillsCornersFromMatchingTriples) {
    const Rgba src = grid_picture({"XXY", "XYY", "YYY"}, kPal);
    // The centre pixel (1, 1) lands on output rows 2 and 3, columns 2 and 3, which is what the
    // substr calls cut out.
    const Rows out = grid_text(eagle_2x(src, 3, 3), 6, kPal);
    // The centre pixel's top-left corner takes the X of A = B = D.
    EXPECT_EQ(out[2].substr(2, 2), "XY");
    EXPECT_EQ(out[3].substr(2, 2), "YY");
    // Alpha differences block it.
    const Rgba alpha = grid_picture({"XxY", "XYY", "YYY"}, kPal);
    EXPECT_EQ(grid_text(eagle_2x(alpha, 3, 3), 6, kPal)[2].substr(2, 2), "YY");
}

TEST(PixelScalers, LonePixelStaysAPlainBlock) {
    const Rgba src = grid_picture({".....", ".....", "..X..", ".....", "....."}, kPal);
    for (const Named& s : kFixed) {
        if (s.fn != eagle_2x) {
            EXPECT_EQ(s.fn(src, 5, 5), nearest_scale(src, 5, 5, s.k)) << s.name;
        }
    }
    // Eagle's corners all match the surrounding colour, so a lone pixel vanishes.
    EXPECT_EQ(grid_text(eagle_2x(src, 5, 5), 10, kPal), Rows(10, ".........."));
}

// Above the top row the scaler sees the pixel itself, so whether the top-left corner takes its
// upper neighbour or the source pixel, the value is the same.
TEST(PixelScalers, TopRowScale2xTopLeftIsAlwaysTheSourcePixel) {
    const Rgba src = test::busy_picture(40, 3, 7);
    const Rgba out = scale2x(src, 40, 3);
    for (int x = 0; x < 40; ++x) {
        for (int c = 0; c < 4; ++c) {
            // Output pixel 2 * x of the first row starts at byte 8 * x.
            EXPECT_EQ(out[static_cast<std::size_t>(x) * 8U + static_cast<std::size_t>(c)],
                      src[static_cast<std::size_t>(x) * 4U + static_cast<std::size_t>(c)]);
        }
    }
}

TEST(PixelScalers, EmptyAndShortPictures) {
    for (const Named& s : kFixed) {
        EXPECT_TRUE(s.fn({}, 0, 5).empty()) << s.name;
        EXPECT_TRUE(s.fn({}, -3, 5).empty()) << s.name;
        // One byte short of the 16 that a 2x2 picture needs.
        const Rgba short_src(2 * 2 * 4 - 1);
        EXPECT_THROW(s.fn(short_src, 2, 2), std::invalid_argument) << s.name;
    }
    EXPECT_THROW(nearest_scale(Rgba(15), 2, 2, 2), std::invalid_argument);
    // A factor of 2^20 would turn one pixel into 2^40, so it must be refused before memory is
    // asked for.
    EXPECT_THROW(nearest_scale(Rgba(4), 1, 1, 1 << 20), std::invalid_argument);
}

}  // namespace
}  // namespace quorlix::enhance
