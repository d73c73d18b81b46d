#include "enhance/mmpx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enhance/pixel_scalers.h"
#include "tests/support/rgba_grid.h"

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

}  // namespace
}  // namespace quorlix::enhance
