// The developer overlays: the collision tint with its edge and band, the
// entity rings and the performance line, checked pixel by pixel against hand
// worked colours and against checked-in pictures.
#include "presentation/diagnostics/debug_overlays.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/support/fixture_art.h"
#include "tests/support/mat_writer.h"
#include "tests/support/png_io.h"

namespace quorlix::presentation {
namespace {

using Px = std::array<int, 4>;

// A grey (100, 100, 100) frame: every blend shows in all three channels.
FrameBuffer grey_frame(int w, int h) {
    FrameBuffer f = make_frame(w, h);
    for (std::size_t i = 0; i < f.pixels.size(); i += 4) {
        f.pixels[i] = f.pixels[i + 1] = f.pixels[i + 2] = 100;
        f.pixels[i + 3] = 255;
    }
    return f;
}

Px at(const FrameBuffer& f, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) + x) * 4;
    return {f.pixels[i], f.pixels[i + 1], f.pixels[i + 2], f.pixels[i + 3]};
}

// Worked by hand from grey 100: (100 * (255 - a) + c * a) / 255.
constexpr Px kGrey{100, 100, 100, 255};
constexpr Px kEdgeOnGrey{7, 242, 242, 255};
constexpr Px kBandOnGrey{49, 179, 179, 255};
constexpr Px kSolidOnGrey{191, 41, 191, 255};
constexpr Px kSolidOnBand{170, 73, 223, 255};
constexpr Px kRing{255, 240, 40, 255};

void solid_rows(core::SystemsState& s, int y0, int y1, int x0 = 0, int x1 = 320) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x < x1; ++x) core::set_solid(s.collision, x, y);
    }
}

void expect_golden(const FrameBuffer& f, const std::string& name) {
    test::RgbaImage image{f.width, f.height, f.pixels};
    EXPECT_EQ(test::compare_with_golden(test::golden_path("presentation/diagnostics", name), image), "");
}

TEST(DebugCollision, LedgeGetsEdgeAndBandAndNoMagenta) {
    core::SystemsState s;
    solid_rows(s, 50, 50, 40, 120);
    FrameBuffer f = grey_frame(320, 200);
    draw_debug_collision(f, s, 1);
    EXPECT_EQ(at(f, 60, 49), kGrey);
    EXPECT_EQ(at(f, 60, 50), kEdgeOnGrey);
    for (int y = 51; y <= 53; ++y) EXPECT_EQ(at(f, 60, y), kBandOnGrey) << y;
    EXPECT_EQ(at(f, 60, 54), kGrey);
    EXPECT_EQ(at(f, 39, 50), kGrey);
    EXPECT_EQ(at(f, 120, 51), kGrey);
    expect_golden(f, "collision_ledge.png");
}

TEST(DebugCollision, BlockAtScaleTwoPaintsBandThenMagentaOverIt) {
    core::SystemsState s;
    solid_rows(s, 10, 30, 100, 140);
    FrameBuffer f = grey_frame(640, 400);
    draw_debug_collision(f, s, 2);
    const struct {
        int first;
        int last;
        Px colour;
    } kRows[] = {{18, 19, kGrey},
                 {20, 21, kEdgeOnGrey},
                 {22, 27, kSolidOnBand},
                 {28, 61, kSolidOnGrey},
                 {62, 70, kGrey}};
    for (const auto& band : kRows) {
        for (int y = band.first; y <= band.last; ++y) {
            EXPECT_EQ(at(f, 200, y), band.colour) << y;
            EXPECT_EQ(at(f, 279, y), band.colour) << y;
            EXPECT_EQ(at(f, 199, y), kGrey) << y;
            EXPECT_EQ(at(f, 280, y), kGrey) << y;
        }
    }
    expect_golden(f, "collision_block_x2.png");
}

TEST(DebugCollision, TopRowIsMagentaAndSmallOrEmptyFramesAreSafe) {
    core::SystemsState s;
    solid_rows(s, 0, 0);
    solid_rows(s, 199, 199);
    FrameBuffer f = grey_frame(320, 200);
    draw_debug_collision(f, s, 1);
    EXPECT_EQ(at(f, 0, 0), kSolidOnGrey);
    EXPECT_EQ(at(f, 0, 1), kGrey);
    EXPECT_EQ(at(f, 0, 199), kEdgeOnGrey);  // its band falls off the frame

    FrameBuffer small = grey_frame(100, 60);  // pixels beyond the frame are skipped
    draw_debug_collision(small, s, 2);
    EXPECT_EQ(at(small, 99, 0), kSolidOnGrey);
    FrameBuffer same = grey_frame(320, 200);
    draw_debug_collision(same, s, 0);  // scale 0 draws nothing
    EXPECT_EQ(same.pixels, grey_frame(320, 200).pixels);
    FrameBuffer hollow;
    hollow.width = 320;
    hollow.height = 200;  // no pixels behind it
    draw_debug_collision(hollow, s, 1);
    draw_debug_entities(hollow, s, {}, 1);
    EXPECT_TRUE(hollow.pixels.empty());
}

core::Entity entity_at(int x, int y, int sprite) {
    core::Entity e;
    e.x = x;
    e.y = y;
    e.sprite = sprite;
    return e;
}

// Every pixel is ring yellow exactly when its squared distance from (cx, cy)
// lies in [inner², outer²], and untouched grey otherwise.
void expect_ring(const FrameBuffer& f, int cx, int cy, int inner, int outer) {
    int painted = 0;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            const bool on = d >= inner * inner && d <= outer * outer;
            ASSERT_EQ(at(f, x, y), on ? kRing : kGrey) << x << "," << y;
            painted += on ? 1 : 0;
        }
    }
    EXPECT_GT(painted, 0);
}

TEST(DebugEntities, RingRadiiFollowTheSpriteAndTheScale) {
    std::vector<formats::Sprite> sprites(3);
    sprites[1].width = 32;
    sprites[1].height = 16;
    sprites[2].width = 0;  // a zero size counts as 1
    sprites[2].height = 40;

    core::SystemsState s;
    s.entities = {entity_at(100, 80, 1)};
    FrameBuffer f = grey_frame(320, 200);
    draw_debug_entities(f, s, sprites, 1);
    expect_ring(f, 116, 88, 16, 18);

    s.entities = {entity_at(50, 40, -1)};  // no sprite: radius 2 x scale around the corner
    FrameBuffer g = grey_frame(640, 400);
    draw_debug_entities(g, s, sprites, 2);
    expect_ring(g, 100, 80, 1, 4);

    s.entities = {entity_at(50, 40, 99)};  // an index past the sheet, as none
    FrameBuffer h = grey_frame(320, 200);
    draw_debug_entities(h, s, sprites, 1);
    expect_ring(h, 50, 40, 0, 2);
}

TEST(DebugEntities, OnlyActiveVisibleEntitiesAndClippedAtTheEdges) {
    std::vector<formats::Sprite> sprites(2);
    sprites[1].width = 24;
    sprites[1].height = 24;
    core::SystemsState s;
    core::Entity hidden = entity_at(100, 100, 1);
    hidden.visible = 0;
    core::Entity gone = entity_at(200, 100, 1);
    gone.active = 0;
    s.entities = {hidden, gone, entity_at(-12, -12, 1), entity_at(300, 180, 1)};
    FrameBuffer f = grey_frame(320, 200);
    draw_debug_entities(f, s, sprites, 1);
    EXPECT_EQ(at(f, 112 + 14, 112), kGrey);  // the hidden one
    EXPECT_EQ(at(f, 212 + 14, 112), kGrey);  // the removed one
    EXPECT_EQ(at(f, 14, 0), kRing);          // centred on the corner, a quarter shows
    EXPECT_EQ(at(f, 312, 178), kRing);
    expect_golden(f, "entity_rings.png");

    // A sheet's widest sprite: only the visible part of its ring is visited.
    sprites[1].width = 65535;
    sprites[1].height = 65535;
    s.entities = {entity_at(0, 0, 1)};
    FrameBuffer big = grey_frame(320, 200);
    draw_debug_entities(big, s, sprites, 6);
    EXPECT_EQ(big.pixels, grey_frame(320, 200).pixels);
}

std::vector<formats::Sprite> font() {
    return formats::load_mat_sprites(test::mat_font_sheet(test::font_glyphs()), "CHARSET1.MAT");
}

TEST(DebugPerf, DrawsTheLineInPaletteColourFifteen) {
    const std::vector<formats::Sprite> glyphs = font();
    std::vector<formats::Rgb> palette(16);
    palette[15] = {250, 10, 20};
    FrameBuffer f = grey_frame(320, 200);
    draw_debug_perf(f, glyphs, palette, 18.2, 3.456, 1);
    int lit = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const Px p = at(f, x, y);
            if (p == kGrey) continue;
            EXPECT_EQ(p, (Px{250, 10, 20, 255}));
            EXPECT_GE(y, 189);
            EXPECT_LE(y, 196);
            EXPECT_GE(x, 2);
            ++lit;
        }
    }
    EXPECT_GT(lit, 0);
    expect_golden(f, "perf_line.png");

    // At an HD scale the line is the scale-1 line with every pixel a block.
    for (const int scale : {2, 3}) {
        SCOPED_TRACE(scale);
        FrameBuffer hd = grey_frame(320 * scale, 200 * scale);
        draw_debug_perf(hd, glyphs, palette, 18.2, 3.456, scale);
        int mismatches = 0;
        for (int y = 0; y < hd.height; ++y) {
            for (int x = 0; x < hd.width; ++x) mismatches += at(hd, x, y) != at(f, x / scale, y / scale);
        }
        EXPECT_EQ(mismatches, 0);
    }

    // On a wide canvas the line moves with the game picture: x3 blocks 20
    // output pixels right, with nothing left of the picture.
    FrameBuffer wide = grey_frame(400 * 3, 200 * 3);
    draw_debug_perf(wide, glyphs, palette, 18.2, 3.456, 3, 20);
    int shifted = 0;
    for (int y = 0; y < wide.height; ++y) {
        for (int x = 0; x < wide.width; ++x) {
            const Px want = x < 20 || x >= 20 + 320 * 3 ? kGrey : at(f, (x - 20) / 3, y / 3);
            shifted += at(wide, x, y) != want;
        }
    }
    EXPECT_EQ(shifted, 0);
    EXPECT_EQ(debug_perf_top(glyphs), 197 - 8);
    EXPECT_EQ(debug_perf_top({}), 197);

    FrameBuffer black = grey_frame(320, 200);  // a short palette draws black
    draw_debug_perf(black, glyphs, std::vector<formats::Rgb>(15, {9, 9, 9}), 18.2, 3.456, 1);
    bool saw_black = false;
    for (std::size_t i = 0; i < black.pixels.size(); i += 4) saw_black |= black.pixels[i] == 0;
    EXPECT_TRUE(saw_black);

    FrameBuffer none = grey_frame(320, 200);  // no glyphs: every character only advances
    draw_debug_perf(none, {}, palette, 18.2, 3.456, 1);
    EXPECT_EQ(none.pixels, grey_frame(320, 200).pixels);
}

}  // namespace
}  // namespace quorlix::presentation
