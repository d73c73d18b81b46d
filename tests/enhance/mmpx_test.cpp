#include "enhance/mmpx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "enhance/pixel_scalers.h"
#include "enhance/row_pool.h"
#include "formats/hash.h"
#include "tests/support/rgba_grid.h"
#include "tests/support/test_pictures.h"

namespace quorlix::enhance {
namespace {

using test::grid_picture;
using test::grid_text;
using Rows = std::vector<std::string>;

const test::Palette kPal{
    {'#', {0, 0, 0, 255}},                                                                // dark
    {'o', {255, 255, 255, 255}},                                                          // light
    {'V', {30, 160, 30, 255}},   {'b', {90, 60, 200, 255}}, {'Z', {100, 100, 100, 255}},  // opaque: luma 301
    {'w', {100, 100, 100, 128}},  // same colour half transparent: luma 301 * 128
};

std::string block(const Rows& out, int x, int y) {
    return out[static_cast<std::size_t>(2 * y)].substr(static_cast<std::size_t>(2 * x), 2) + "/" +
           out[static_cast<std::size_t>(2 * y + 1)].substr(static_cast<std::size_t>(2 * x), 2);
}

TEST(Mmpx, StaircaseIsSmoothedOnTheLightSide) {
    // Dark below the diagonal (x < y).
    const Rgba src = grid_picture({"oooooo", "#ooooo", "##oooo", "###ooo", "####oo", "#####o"}, kPal);
    const Rows out = grid_text(mmpx_2x(src, 6, 6), 12, kPal);
    // The light pixel on the diagonal takes the dark step into its lower-left
    // corner; the dark pixel beside it keeps its block whole.
    EXPECT_EQ(block(out, 3, 3), "oo/#o");
    EXPECT_EQ(block(out, 2, 3), "##/##");
    EXPECT_EQ(block(out, 2, 2), "oo/#o");
    EXPECT_EQ(block(out, 5, 0), "oo/oo");
}

TEST(Mmpx, UniformAndOnePixelPictures) {
    const Rgba plain = grid_picture({"VVVV", "VVVV", "VVVV"}, kPal);
    EXPECT_EQ(mmpx_2x(plain, 4, 3), nearest_scale(plain, 4, 3, 2));
    EXPECT_EQ(grid_text(mmpx_2x(grid_picture({"b"}, kPal), 1, 1), 2, kPal), (Rows{"bb", "bb"}));
}

TEST(Mmpx, LonePixelAndItsNeighboursStayPlain) {
    const Rgba src =
        grid_picture({"ooooooo", "ooooooo", "ooooooo", "ooo#ooo", "ooooooo", "ooooooo", "ooooooo"}, kPal);
    EXPECT_EQ(mmpx_2x(src, 7, 7), nearest_scale(src, 7, 7, 2));
}

TEST(Mmpx, LumaDecidesByFormulaSoTheMoreOpaquePixelIsDarker) {
    // E at (3, 3) under a cap of B: the top half of its block takes B only
    // when B's luma is lower than E's.
    const auto picture = [](char cap, char e) {
        const std::string c(7, cap);
        std::string r3 = c, r4 = c, r5 = c;
        r3[3] = e;
        r4[2] = r4[3] = r4[4] = e;
        r5[3] = e;
        return grid_picture({c, c, c, r3, r4, r5, c}, kPal);
    };
    const Rows opaque_cap = grid_text(mmpx_2x(picture('Z', 'w'), 7, 7), 14, kPal);
    EXPECT_EQ(block(opaque_cap, 3, 3), "ZZ/ww");
    const Rows clear_cap = grid_text(mmpx_2x(picture('w', 'Z'), 7, 7), 14, kPal);
    EXPECT_EQ(block(clear_cap, 3, 3), "ZZ/ZZ");
}

TEST(Mmpx, RulesThreePixelsAwaySeeTheClampedEdge) {
    // E at (2, 2) hemmed in by V above, right and below. The intersection rule
    // copies V into E's right half only when the pixel three to the right is
    // not V; beyond the right edge that pixel is the edge pixel.
    const Rows edge_v =
        grid_text(mmpx_2x(grid_picture({"bbbbb", "bbVbb", "bbbVV", "bbVbb", "bbbbb"}, kPal), 5, 5), 10, kPal);
    EXPECT_EQ(block(edge_v, 2, 2), "bb/bb");
    const Rows edge_b =
        grid_text(mmpx_2x(grid_picture({"bbbbb", "bbVbb", "bbbVb", "bbVbb", "bbbbb"}, kPal), 5, 5), 10, kPal);
    EXPECT_EQ(block(edge_b, 2, 2), "bV/bV");
    const Rows far_v = grid_text(
        mmpx_2x(grid_picture({"bbbbbb", "bbVbbb", "bbbVbV", "bbVbbb", "bbbbbb"}, kPal), 6, 5), 12, kPal);
    EXPECT_EQ(block(far_v, 2, 2), "bb/bb");
    // F itself on the edge: the pixel three away is F, so nothing is copied.
    const Rows f_edge =
        grid_text(mmpx_2x(grid_picture({"bbbb", "bbVb", "bbbV", "bbVb", "bbbb"}, kPal), 4, 5), 8, kPal);
    EXPECT_EQ(block(f_edge, 2, 2), "bb/bb");
}

// Random pictures from a few colours where most pixels repeat the pixel to
// their left, above or above-left, so runs, corners and slopes of every angle
// turn up next to lone pixels and the rules get many chances to fire.
Rgba few_colour_picture(int w, int h, const std::vector<test::Colour>& colours, std::uint32_t seed) {
    Rgba pic(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4U);
    std::uint32_t s = seed * 2654435761U + 7U;
    const auto next = [&s] {
        s = s * 1664525U + 1013904223U;
        return s >> 8;
    };
    const auto at = [&pic, w](int x, int y) {
        return &pic[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                     static_cast<std::size_t>(x)) *
                    4U];
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t roll = next() % 8U;
            const std::uint8_t* from = nullptr;
            if (roll < 3 && x > 0) {
                from = at(x - 1, y);
            } else if (roll < 5 && y > 0) {
                from = at(x, y - 1);
            } else if (roll == 5 && x > 0 && y > 0) {
                from = at(x - 1, y - 1);
            }
            std::uint8_t* p = at(x, y);
            if (from != nullptr) {
                std::copy(from, from + 4, p);
            } else {
                const test::Colour& c = colours[next() % colours.size()];
                std::copy(c.begin(), c.end(), p);
            }
        }
    }
    return pic;
}

std::string checksum(const Rgba& pic) {
    return formats::hash_hex(formats::hash_bytes(pic));
}

TEST(Mmpx, OutputIsPinnedByteForByte) {
    // Recorded from the straightforward rule-by-rule form of the scaler. Any
    // rework for speed must leave every byte as it was, including the second
    // pass over an already doubled picture as the x4 profile runs it.
    const std::vector<test::Colour> two_tone{{0, 0, 0, 255}, {255, 255, 255, 255}};
    // Same colour at four alphas: only alpha tells them apart and orders their luma.
    const std::vector<test::Colour> alpha_only{
        {100, 100, 100, 255}, {100, 100, 100, 128}, {100, 100, 100, 0}, {100, 100, 100, 254}};
    // Fully transparent pixels of different colours are different pixels.
    const std::vector<test::Colour> transparent{
        {0, 0, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 255}, {0, 0, 0, 255}, {40, 200, 90, 255}};
    // Enough colours that B, D and F can all differ, which the rules for a
    // pixel jutting out of a line need before they change anything.
    const std::vector<test::Colour> six{{0, 0, 0, 255},     {255, 255, 255, 255}, {200, 40, 40, 255},
                                        {40, 40, 200, 255}, {40, 200, 40, 128},   {0, 0, 0, 0}};
    // Equal luma for different colours, so ties go through the equal-luma branches.
    const std::vector<test::Colour> equal_luma{
        {100, 100, 100, 255}, {200, 50, 50, 255}, {0, 150, 150, 255}, {30, 30, 30, 255}};

    struct Case {
        const char* name;
        Rgba pic;
        int w;
        int h;
        const char* once;
        const char* twice;
    };
    const Case cases[] = {
        {"busy", test::busy_picture(61, 37, 1), 61, 37, "5f5d82d60b369034", "c57729b33a4b3626"},
        {"busy seed 9", test::busy_picture(40, 40, 9), 40, 40, "2006fe45b05da090", "65b95b3288e13e9a"},
        {"patterned", test::patterned_picture(53, 41, 3), 53, 41, "06c85087585bb6d3", "dd89ab88c1ff209d"},
        {"game frame", test::game_like_frame(160, 100), 160, 100, "90ce58540ab44782", "5907281351a1961b"},
        {"two tone", few_colour_picture(48, 40, two_tone, 1), 48, 40, "606172a5aa7ec8fe", "820971451b468c06"},
        {"two tone noisy", few_colour_picture(33, 29, two_tone, 2), 33, 29, "55f3101ad18df5a6",
         "1c3b226764b3877e"},
        {"alpha only", few_colour_picture(45, 38, alpha_only, 3), 45, 38, "2e047b069af9db9a",
         "0fe893250629f743"},
        {"transparent", few_colour_picture(50, 31, transparent, 4), 50, 31, "607071cec5370e37",
         "2b925e00c9422082"},
        {"equal luma", few_colour_picture(47, 43, equal_luma, 5), 47, 43, "fb3cd44cd2789d4b",
         "e937585f398720d5"},
        {"six colours", few_colour_picture(64, 48, six, 21), 64, 48, "5dbec4b1195570da", "cfc0aefe49433713"},
        {"six colours again", few_colour_picture(64, 48, six, 22), 64, 48, "0899b0906ca9abf3",
         "2295a80d36771e27"},
        {"one pixel", few_colour_picture(1, 1, transparent, 6), 1, 1, "4f5f633deef435a3", "fca2acf57dede003"},
        {"one row", few_colour_picture(23, 1, two_tone, 7), 23, 1, "558e9cc7d34e1443", "51a4f59e66eaf683"},
        {"one column", few_colour_picture(1, 19, alpha_only, 8), 1, 19, "55218165ecdcd5c3",
         "cbe8ba4348dcd283"},
        {"two by three", few_colour_picture(2, 3, equal_luma, 9), 2, 3, "43b4fd61dd6cf083",
         "bffccb502c2d9a03"},
        {"five by four", few_colour_picture(5, 4, two_tone, 10), 5, 4, "11f466b48af12a03",
         "8f1787f8204b7583"},
    };
    for (const Case& c : cases) {
        const Rgba once = mmpx_2x(c.pic, c.w, c.h);
        EXPECT_EQ(checksum(once), c.once) << c.name;
        EXPECT_EQ(checksum(mmpx_2x(once, 2 * c.w, 2 * c.h)), c.twice) << c.name;
    }
}

TEST(Mmpx, OutputIsTheSameOnOneThreadAndOnFour) {
    const Rgba pic =
        few_colour_picture(97, 83, {{0, 0, 0, 255}, {255, 255, 255, 255}, {255, 255, 255, 0}}, 11);
    Rgba one;
    Rgba four;
    {
        ScopedRowPool pool(1);
        one = mmpx_2x(pic, 97, 83);
    }
    {
        ScopedRowPool pool(4);
        four = mmpx_2x(pic, 97, 83);
    }
    EXPECT_EQ(one, four);
}

}  // namespace
}  // namespace quorlix::enhance
