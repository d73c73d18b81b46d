/*
 * Checks how compose_widescreen widens a 320x200 picture to 320 + 2 * m columns, with the picture
 * in the middle and a margin of m columns on either side. Most tests build frames whose pixels
 * spell out their own column, row and a per-frame tag, so one compared pixel tells which frame and
 * which column a margin was filled from. The sources covered are neighbouring screens, the frame's
 * far side, a backdrop and a mirror of the frame, then black bottoms and the fade laid over them.
 * Several tests compose twice into the same vector, so the second result must fully replace the
 * first.
 */
#include "presentation/render/margin_fill.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quorlix::presentation {
namespace {

using Px = std::array<std::uint8_t, 4>;

// A 320x200 frame whose pixel (x, y) is (x mod 256, y, tag, 255).
FrameBuffer coded_frame(std::uint8_t tag) {
    FrameBuffer f = make_frame(320, 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            std::uint8_t* p = &f.pixels[(static_cast<std::size_t>(y) * 320 + x) * 4];
            // Columns 256 to 319 repeat the codes of 0 to 63, so column 280 reads as 24. Pick
            // expected columns that a wrong fill could not match by this wrap.
            p[0] = static_cast<std::uint8_t>(x % 256);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = tag;
            p[3] = 255;
        }
    }
    return f;
}

// The width is that of the composed canvas, 320 + 2 * m, not the frame's. Nothing is
// bounds-checked, so x and y must lie inside the canvas.
Px at(const std::vector<std::uint8_t>& canvas, int width, int x, int y) {
    const std::uint8_t* p = &canvas[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Must encode pixels exactly as coded_frame does; change both together.
Px coded(int x, int y, std::uint8_t tag) {
    return {static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(y), tag, 255};
}

constexpr Px kBlack{0, 0, 0, 255};

TEST(ComposeWidescreen, ZeroMarginIsTheFrameItself) {
    const FrameBuffer frame = coded_frame(7);
    std::vector<std::uint8_t> out;
    compose_widescreen(out, 0, frame, nullptr, nullptr, MarginFill{.fade = 0.25F});
    EXPECT_EQ(out, frame.pixels);
    // The width becomes 320 - 2 * 160 = 0, so the pixels left by the first call have to go.
    compose_widescreen(out, -160, frame, nullptr, nullptr, MarginFill{});
    EXPECT_TRUE(out.empty());
}

TEST(ComposeWidescreen, NeighboursFillTheirMarginsFromTheFirstRow) {
    const FrameBuffer frame = coded_frame(1);
    const FrameBuffer left = coded_frame(2);
    const FrameBuffer right = coded_frame(3);
    std::vector<std::uint8_t> out;
    const int m = 40;
    const int w = 400;
    compose_widescreen(out, m, frame, &left, &right, MarginFill{.first_row = 10, .plain_mirror = true});
    ASSERT_EQ(out.size(), static_cast<std::size_t>(w) * 200 * 4);
    EXPECT_EQ(at(out, w, 0, 50), coded(280, 50, 2));  // the left screen's column 280
    EXPECT_EQ(at(out, w, 39, 50), coded(319, 50, 2));
    EXPECT_EQ(at(out, w, 40, 50), coded(0, 50, 1));  // the game picture
    EXPECT_EQ(at(out, w, 359, 50), coded(319, 50, 1));
    EXPECT_EQ(at(out, w, 360, 50), coded(0, 50, 3));  // the right screen's column 0
    EXPECT_EQ(at(out, w, 399, 199), coded(39, 199, 3));
    // Above the first row the fallback (here a plain mirror) is used.
    EXPECT_EQ(at(out, w, 0, 9), coded(39, 9, 1));
    // The right mirror runs inwards from the frame's last column: 399 is 39 columns past 360,
    // giving 319 - 39 = 280.
    EXPECT_EQ(at(out, w, 399, 9), coded(280, 9, 1));
}

TEST(ComposeWidescreen, WrapShowsTheFarSideAboveTheGroundAndMirrorsBelow) {
    const FrameBuffer frame = coded_frame(4);
    std::vector<std::uint8_t> out;
    const int w = 400;
    compose_widescreen(out, 40, frame, nullptr, nullptr, MarginFill{.wrap = true});
    // Row 151 is the last wrapped row and 152 the first mirrored one, so the two loops pin the
    // boundary from both sides.
    for (int y : {0, 151}) {
        EXPECT_EQ(at(out, w, 0, y), coded(280, y, 4));
        EXPECT_EQ(at(out, w, 39, y), coded(319, y, 4));
        EXPECT_EQ(at(out, w, 360, y), coded(0, y, 4));
        EXPECT_EQ(at(out, w, 399, y), coded(39, y, 4));
    }
    for (int y : {152, 199}) {
        EXPECT_EQ(at(out, w, 0, y), coded(39, y, 4));
        EXPECT_EQ(at(out, w, 39, y), coded(0, y, 4));
        EXPECT_EQ(at(out, w, 360, y), coded(319, y, 4));
        EXPECT_EQ(at(out, w, 399, y), coded(280, y, 4));
    }
}

TEST(ComposeWidescreen, BackdropFillsTheUpperRowsOrAllWithHudRows) {
    const FrameBuffer frame = coded_frame(5);
    const FrameBuffer backdrop = coded_frame(6);
    std::vector<std::uint8_t> out;
    const int w = 400;
    compose_widescreen(out, 40, frame, nullptr, nullptr, MarginFill{.backdrop = &backdrop});
    EXPECT_EQ(at(out, w, 0, 100), coded(280, 100, 6));
    EXPECT_EQ(at(out, w, 399, 100), coded(39, 100, 6));
    // The default mirror seeks colour, but this pixel is not black, so it is taken as a plain
    // mirror would take it.
    EXPECT_EQ(at(out, w, 0, 160), coded(39, 160, 5));  // the frame mirrored below
    compose_widescreen(out, 40, frame, nullptr, nullptr, MarginFill{.backdrop = &backdrop, .hud_rows = true});
    EXPECT_EQ(at(out, w, 0, 160), coded(280, 160, 6));
    EXPECT_EQ(at(out, w, 399, 199), coded(39, 199, 6));
}

TEST(ComposeWidescreen, BlackBottomsWinOverNeighbours) {
    const FrameBuffer frame = coded_frame(1);
    const FrameBuffer left = coded_frame(2);
    std::vector<std::uint8_t> out;
    const int w = 400;
    compose_widescreen(out, 40, frame, &left, nullptr,
                       MarginFill{.wrap = true, .black_bottom_left = true, .black_bottom_right = true});
    // Row 175 is the last one above the black bottom, and still shows the left screen: 320 - 40 +
    // 10 = 290.
    EXPECT_EQ(at(out, w, 10, 175), coded(290, 175, 2));
    EXPECT_EQ(at(out, w, 10, 176), kBlack);
    EXPECT_EQ(at(out, w, 10, 199), kBlack);
    EXPECT_EQ(at(out, w, 370, 176), kBlack);
    // There is no right neighbour and row 175 is below the wrapped rows, so despite wrap this is
    // the mirror: 319 - 10 = 309.
    EXPECT_EQ(at(out, w, 370, 175), coded(309, 175, 1));
}

TEST(ComposeWidescreen, TheColourSeekingMirrorLooksPastBlack) {
    FrameBuffer frame = make_frame(320, 200);
    for (std::size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 255;  // opaque black
    auto set = [&](int x, int y, Px p) {
        std::copy(p.begin(), p.end(), frame.pixels.begin() + (static_cast<std::ptrdiff_t>(y) * 320 + x) * 4);
    };
    // Row 5: black in columns 0-9, coloured from 10 on; row 6 stays black.
    for (int x = 10; x < 320; ++x) set(x, 5, {9, 8, 7, 255});
    set(309, 5, {1, 2, 3, 255});
    for (int x = 310; x < 320; ++x) set(x, 5, {0, 0, 0, 255});
    std::vector<std::uint8_t> out;
    const int w = 360;
    compose_widescreen(out, 20, frame, nullptr, nullptr, MarginFill{});
    EXPECT_EQ(at(out, w, 19, 5), (Px{9, 8, 7, 255}));  // column m - 1 mirrors column 0
    // Column 0 mirrors column 19, which is already coloured, so no scan is needed.
    EXPECT_EQ(at(out, w, 0, 5), (Px{9, 8, 7, 255}));
    // The right margin scans leftwards from its mirror column.
    EXPECT_EQ(at(out, w, 340, 5), (Px{1, 2, 3, 255}));
    // Mirrors column 319 - 19 = 300, inside the coloured run.
    EXPECT_EQ(at(out, w, 359, 5), (Px{9, 8, 7, 255}));
    // A row without any colour ends the scan with opaque black.
    EXPECT_EQ(at(out, w, 0, 6), kBlack);
    EXPECT_EQ(at(out, w, 359, 6), kBlack);
}

TEST(ComposeWidescreen, FadeDimsTowardsTheOuterEdges) {
    FrameBuffer frame = make_frame(320, 200);
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
        frame.pixels[i] = 200;
        frame.pixels[i + 1] = 100;
        // An odd value shows that the fade truncates: 51 * 0.5 = 25.5 gives 25, and 51 * 0.75 =
        // 38.25 gives 38.
        frame.pixels[i + 2] = 51;
        frame.pixels[i + 3] = 255;
    }
    std::vector<std::uint8_t> out;
    // The fade divides by m - 1, so 41 columns give an even 40 steps and an exact middle at column
    // 20.
    const int m = 41;
    const int w = 320 + 2 * m;
    compose_widescreen(out, m, frame, nullptr, nullptr, MarginFill{.plain_mirror = true, .fade = 0.5F});
    EXPECT_EQ(at(out, w, 0, 0), (Px{100, 50, 25, 255}));  // the outer edge at half brightness
    EXPECT_EQ(at(out, w, w - 1, 0), (Px{100, 50, 25, 255}));
    EXPECT_EQ(at(out, w, m - 1, 0), (Px{200, 100, 51, 255}));  // next to the picture at full
    EXPECT_EQ(at(out, w, m + 320, 0), (Px{200, 100, 51, 255}));
    // Halfway out: 20/40 * 0.5 + 0.5 = 0.75, a real division (not 0 as whole numbers).
    EXPECT_EQ(at(out, w, 20, 0), (Px{150, 75, 38, 255}));
    EXPECT_EQ(at(out, w, m + 320 + 20, 0), (Px{150, 75, 38, 255}));
    EXPECT_DOUBLE_EQ(margin_fade_factor(10, 41, 0.1F), 10.0 / 40.0 * (1.0 - 0.1F) + 0.1F);
    // Fade 0.9995 counts as none.
    compose_widescreen(out, m, frame, nullptr, nullptr, MarginFill{.plain_mirror = true, .fade = 0.9995F});
    // Applied literally, 0.9995 would truncate 200 to 199 and 100 to 99 at the edge.
    EXPECT_EQ(at(out, w, 0, 0), (Px{200, 100, 51, 255}));
}

}  // namespace
}  // namespace quorlix::presentation
