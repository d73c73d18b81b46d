/*
 * Checks the boss screen's status row: finding the energy bar in the arena picture and cutting it
 * out, cleaning light lettering from the background, drawing the lives with the game's glyphs or
 * the bar on a scaled canvas, and the key made from the inputs of that drawing. The pictures are
 * synthetic and mostly carry their own coordinates as colours, so a wrong row, column or copy
 * shows in the value read back. A captured BossHudBar is what the scaled drawing later takes its
 * bar pixels from.
 */
#include "presentation/boss/boss_hud.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/presentation/render/render_fixtures.h"
#include "tests/support/mat_writer.h"

namespace quorlix::presentation {
namespace {

using formats::Rgb;

// 256000 bytes are 320 x 200 pixels of four bytes, the size the bar capture works on.
std::vector<std::uint8_t> plain_arena(Rgb colour) {
    std::vector<std::uint8_t> a(256000);
    for (std::size_t i = 0; i < a.size(); i += 4) {
        a[i] = colour.r;
        a[i + 1] = colour.g;
        a[i + 2] = colour.b;
        a[i + 3] = 255;
    }
    return a;
}

// Writes an opaque pixel; `w` is the picture's width, needed to step over rows. Nothing checks the
// bounds, so x and y have to lie inside the picture.
void put(std::vector<std::uint8_t>& rgba, int w, int x, int y, Rgb c) {
    std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
    px[0] = c.r;
    px[1] = c.g;
    px[2] = c.b;
    px[3] = 255;
}

// Leaves alpha out, so a test that cares about transparency has to read the bytes itself.
Rgb get(const std::vector<std::uint8_t>& rgba, int w, int x, int y) {
    const std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
    return {px[0], px[1], px[2]};
}

bool same(Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST(BossHudBarCapture, FindsTheFirstGreenColumnFromColumn268) {
    struct Case {
        std::vector<int> green_columns;
        int bar_x;
        int width;
    };
    // The bar always ends at column 317, so its width is 318 minus its first column: 318 - 300 =
    // 18. Green at 267 lies left of the searched columns and doesn't count. With no green found
    // the bar starts at 272 and is 46 wide.
    for (const Case& c : std::vector<Case>{{{}, 272, 46},
                                           {{268}, 268, 50},
                                           {{269, 268}, 268, 50},
                                           {{300, 317}, 300, 18},
                                           {{267}, 272, 46}}) {
        std::vector<std::uint8_t> arena = plain_arena({10, 10, 40});
        // Only row 0 is painted, which is enough for the bar to be found.
        for (int x : c.green_columns) put(arena, 320, x, 0, {20, 61, 30});
        const BossHudBar bar = capture_boss_hud_bar(arena);
        EXPECT_EQ(bar.bar_x, c.bar_x);
        EXPECT_EQ(bar.bar_width, c.width);
        EXPECT_EQ(bar.bar_pixels.size(), static_cast<std::size_t>(c.width) * 6 * 4);
    }
    // Green needs 61 and more than red and blue.
    std::vector<std::uint8_t> arena = plain_arena({10, 10, 40});
    put(arena, 320, 270, 0, {20, 60, 30});
    put(arena, 320, 271, 0, {70, 70, 30});
    EXPECT_EQ(capture_boss_hud_bar(arena).bar_x, 272);
}

TEST(BossHudBarCapture, KeepsTheBarPixelsAndPaintsItsPlaceWithTheRowsBelow) {
    std::vector<std::uint8_t> arena = plain_arena({10, 10, 40});
    // The bar's green grows by one per row, so a captured pixel tells which row it came from.
    for (int y = 0; y < 6; ++y) {
        for (int x = 280; x <= 317; ++x) put(arena, 320, x, y, {0, static_cast<std::uint8_t>(100 + y), 0});
    }
    // Rows 9 to 14 hold their row number in red. The capture fills bar rows 0 to 5 from nine rows
    // further down, so row y must afterwards read y + 9.
    for (int y = 9; y < 15; ++y) {
        for (int x = 0; x < 320; ++x) put(arena, 320, x, y, {static_cast<std::uint8_t>(y), 0, 0});
    }
    const std::vector<std::uint8_t> before = arena;
    const BossHudBar bar = capture_boss_hud_bar(arena);
    ASSERT_EQ(bar.bar_x, 280);
    ASSERT_EQ(bar.bar_width, 38);
    // The captured pixels are packed at the bar's own width: column 317 is 317 - 280 = 37, and the
    // extra 1 picks the green byte, 100 + 5.
    EXPECT_EQ(bar.bar_pixels[(5 * 38 + 37) * 4 + 1], 105);  // row 5, column 317
    for (int y = 0; y < 6; ++y) {
        EXPECT_TRUE(same(get(arena, 320, 300, y), {static_cast<std::uint8_t>(y + 9), 0, 0})) << y;
        EXPECT_TRUE(same(get(arena, 320, 279, y), {10, 10, 40})) << y;  // left of the bar: as it was
    }
    // Column 318 is the first one right of the bar and stays as it was.
    EXPECT_TRUE(same(get(arena, 320, 318, 0), {10, 10, 40}));

    // A buffer of the wrong size gives an empty bar at the default column and is itself left
    // alone.
    std::vector<std::uint8_t> odd(1000, 7);
    const BossHudBar none = capture_boss_hud_bar(odd);
    EXPECT_EQ(none.bar_x, 272);
    EXPECT_EQ(none.bar_width, 0);
    EXPECT_EQ(odd, std::vector<std::uint8_t>(1000, 7));
}

TEST(BossCleanBackground, LightTextAndItsRimTakeThePixelsBelow) {
    const int w = 320;
    const int h = 200;
    std::vector<std::uint8_t> src = plain_arena({30, 30, 30});
    // Each pixel holds its row in red and its column, modulo 256, in green, so a copied pixel
    // names its source. Blue 9 keeps all of them well below the limit for light text.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            put(src, w, x, y, {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x), 9});
    }
    put(src, w, 50, 4, {200, 190, 181});  // light: all above 180
    put(src, w, 60, 4, {200, 190, 180});  // 180 is not above 180
    put(src, w, 70, 8, {255, 255, 255});  // the last band row; its rim stays inside rows 0-8
    // A marked pixel and its eight neighbours are replaced by the pixels 9 rows below. For the
    // mark at (50, 4) these are columns 49 to 51 of rows 3 to 5, taken from rows 12 to 14.
    const std::vector<std::uint8_t> out = make_clean_boss_bg(src, w, h, 9);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            EXPECT_TRUE(same(get(out, w, 50 + dx, 4 + dy), get(src, w, 50 + dx, 13 + dy))) << dx << "," << dy;
        }
    }
    // Two columns from the mark is outside the rim, so this pixel keeps its own colour.
    EXPECT_TRUE(same(get(out, w, 52, 4), get(src, w, 52, 4)));
    EXPECT_TRUE(same(get(out, w, 60, 4), get(src, w, 60, 4)));
    EXPECT_TRUE(same(get(out, w, 70, 7), get(src, w, 70, 16)));
    EXPECT_TRUE(same(get(out, w, 70, 8), get(src, w, 70, 17)));
    // Rows 9 and below are untouched, even right under marked pixels.
    EXPECT_TRUE(std::equal(out.begin() + 9 * w * 4, out.end(), src.begin() + 9 * w * 4));

    // A band of 0 rows, or a buffer too short for the given size, returns the input as it is.
    EXPECT_EQ(make_clean_boss_bg(src, w, h, 0), src);
    EXPECT_EQ(make_clean_boss_bg(std::span(src).first(1000), w, h, 9),
              std::vector<std::uint8_t>(src.begin(), src.begin() + 1000));
}

// A picture shorter than twice the band: rows without a row `band` below keep
// their pixels instead of reading past the picture.
TEST(BossCleanBackground, ShortPicturesNeverReadPastTheirLastRow) {
    const int w = 4;
    const int h = 12;
    std::vector<std::uint8_t> src(static_cast<std::size_t>(w * h * 4), 255);  // all light
    // The last row gets a colour of its own, so that the one row allowed to read from it can be
    // recognised.
    for (int x = 0; x < w; ++x) put(src, w, x, 11, {1, 2, 3});
    // With 12 rows and a band of 9, rows 0 to 2 take rows 9 to 11. Row 3 would need row 12, which
    // doesn't exist, so from there on the pixels stay although all of them are light.
    const std::vector<std::uint8_t> out = make_clean_boss_bg(src, w, h, 9);
    EXPECT_TRUE(same(get(out, w, 0, 0), get(src, w, 0, 9)));
    EXPECT_TRUE(same(get(out, w, 1, 2), {1, 2, 3}));
    for (int y = 3; y < h; ++y) EXPECT_TRUE(same(get(out, w, 2, y), get(src, w, 2, y))) << y;

    // Three rows are fewer than the band, so no row has a source and nothing changes.
    const std::vector<std::uint8_t> tiny(static_cast<std::size_t>(w * 3 * 4), 255);
    EXPECT_EQ(make_clean_boss_bg(tiny, w, 3, 9), tiny);
}

// Glyph of digit d: a one-row line d + 1 pixels long in a glyph d + 2 wide,
// so the drawn runs spell the digits.
std::vector<formats::Sprite> digit_glyphs() {
    std::vector<formats::Sprite> glyphs(96);
    for (int d = 0; d <= 9; ++d) {
        test::MatImage image;
        image.width = static_cast<std::uint16_t>(d + 2);
        image.height = 1;
        // The last column stays transparent and leaves a gap of one pixel, so two digits side by
        // side can't melt into one run.
        for (int x = 0; x < d + 2; ++x) image.pixels.push_back(x <= d ? 1 : test::kTransparent);
        // The glyph table starts at the space, character 32, so '0' is entry 16 and '7' entry 23.
        glyphs['0' + d - 32] = {image.width, 1, formats::kSpriteGlyph, test::mat_glyph_plane(image)};
    }
    return glyphs;
}

// Runs of drawn pixels on row 7 as (first column, length).
std::vector<std::pair<int, int>> runs_on_row(const FrameBuffer& f, int y, Rgb colour) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < f.width; ++x) {
        if (!test_render::is_colour(f, x, y, colour)) continue;
        // A pixel extends the last run only if it follows it directly: a run (48, 10) covers
        // columns 48 to 57, so column 58 would lengthen it and column 59 starts a new one.
        if (!runs.empty() && runs.back().first + runs.back().second == x) {
            ++runs.back().second;
        } else {
            runs.push_back({x, 1});
        }
    }
    return runs;
}

// A level-6 fight with `lives` and the boss's bar edge at `energy`.
BossFight fight_with(int lives, int energy) {
    BossFight f = make_boss_fight(6, lives, 0);
    // Set on the player directly as well, so that values outside the normal range, such as 120 or
    // -3, are what the HUD gets to see.
    f.player.lives = lives;
    f.l6.energy = energy;
    return f;
}

TEST(BossHudClassic, LivesAreClampedToTwoDigitsAtColumn48) {
    BossAssets assets;
    assets.glyphs = digit_glyphs();
    assets.palette = test_render::test_palette();
    const BossHud hud;
    struct Case {
        int lives;
        std::vector<std::pair<int, int>> runs;
    };
    // 120 is drawn as 99: a 9 is 10 pixels long in a glyph 11 wide, so the second starts at 48 +
    // 11 = 59. -3 is drawn as 00, and 7 gets a leading zero. For 42 the 4 is 5 long and 6 wide,
    // which puts the 2 at column 54.
    for (const Case& c : std::vector<Case>{{120, {{48, 10}, {59, 10}}},
                                           {-3, {{48, 1}, {50, 1}}},
                                           {7, {{48, 1}, {50, 8}}},
                                           {42, {{48, 5}, {54, 3}}}}) {
        const BossFight f = fight_with(c.lives, 317);
        FrameBuffer frame = make_frame(320, 200);
        hud.draw_classic_lives(frame, {.fight = f, .assets = assets});
        EXPECT_EQ(runs_on_row(frame, 7, assets.palette[15]), c.runs) << c.lives;
    }
    // Fifteen colours: the digits are black.
    const BossFight one = fight_with(1, 317);
    BossAssets short_palette = assets;
    // The digits use palette entry 15, and a palette cut to 15 colours ends at entry 14.
    short_palette.palette.resize(15);
    FrameBuffer f = make_frame(320, 200);
    hud.draw_classic_lives(f, {.fight = one, .assets = short_palette});
    EXPECT_EQ(runs_on_row(f, 7, Rgb{0, 0, 0}), (std::vector<std::pair<int, int>>{{48, 1}, {50, 2}}));
    // Without glyphs nothing is drawn.
    BossAssets no_glyphs = assets;
    no_glyphs.glyphs.clear();
    FrameBuffer g = make_frame(320, 200);
    hud.draw_classic_lives(g, {.fight = one, .assets = no_glyphs});
    EXPECT_EQ(g.pixels, make_frame(320, 200).pixels);
}

// Holds what one drawing of the scaled HUD needs, with a bar whose colours tell their place: red
// is the column within the bar, green is 100 plus the bar row. Tests set `lives` and `energy`,
// then call draw and read the canvas.
struct VectorHud {
    enhance::HdText font;  // no font loaded: only the bar and its frame are drawn
    BossAssets assets;
    std::int32_t lives = 3;
    std::int32_t energy = 317;
    BossHud hud;
    std::vector<std::uint8_t> pixels;

    explicit VectorHud(int bar_x) {
        hud.bar.bar_x = bar_x;
        // Keeps the rule of the capture that the bar ends at column 317.
        hud.bar.bar_width = 318 - bar_x;
        for (int r = 0; r < 6; ++r) {
            for (int c = 0; c < hud.bar.bar_width; ++c) {
                hud.bar.bar_pixels.insert(
                    hud.bar.bar_pixels.end(),
                    {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(100 + r), 7, 255});
            }
        }
    }
    // The canvas lies over the member `pixels`, so it's good only while this object lives and
    // until the next draw, which refills that buffer. Starting from zeros lets a test recognise
    // untouched pixels by their alpha of 0. `margin` is in unscaled pixels on each side: 40 makes
    // the width 320 + 80 = 400.
    enhance::Canvas draw(int scale, int margin = 0) {
        const int gw = 320 + 2 * margin;
        pixels.assign(static_cast<std::size_t>(gw * scale * 200 * scale * 4), 0);
        const enhance::Canvas c = enhance::canvas_over(pixels, gw * scale, 200 * scale);
        const BossFight f = fight_with(lives, energy);
        hud.draw_into(c, font, {.fight = f, .assets = assets}, true, margin, gw);
        return c;
    }
};

Rgb at(const enhance::Canvas& c, int x, int y) {
    const std::uint8_t* px = c.at(x, y);
    return {px[0], px[1], px[2]};
}

TEST(BossHudVector, BarFillFrameAndEnergyAtScaleTwo) {
    VectorHud v(272);
    // The energy is the last lit column, not a length: column 290 still shows the bar, with red
    // 290 - 272 = 18, and 291 is dark.
    v.energy = 290;
    // At scale 2 each arena pixel covers 2x2 canvas pixels, so the checks use 2 * x and 2 * x + 1
    // to reach both of its halves.
    const enhance::Canvas c = v.draw(2);
    EXPECT_TRUE(same(at(c, 2 * 271, 0), {235, 235, 235}));       // left frame column 271
    EXPECT_TRUE(same(at(c, 2 * 318 + 1, 15), {235, 235, 235}));  // right frame column 318, row 7
    EXPECT_TRUE(same(at(c, 2 * 272, 2), {0, 100, 7}));           // row 1 shows bar row 0
    EXPECT_TRUE(same(at(c, 2 * 290 + 1, 13), {18, 105, 7}));     // column 290, row 6 (bar row 5)
    EXPECT_TRUE(same(at(c, 2 * 291, 2), {18, 18, 30}));          // past the energy: the dark fill
    EXPECT_TRUE(same(at(c, 2 * 317 + 1, 13), {18, 18, 30}));
    EXPECT_EQ(c.at(2 * 270, 4)[3], 0);  // left of the frame: untouched
}

TEST(BossHudVector, EnergyBelowTheBarDrawsNoBarAndAboveItTheWholeBar) {
    VectorHud low(272);
    // One column left of the bar's start, so not a single column is lit.
    low.energy = 271;
    const enhance::Canvas c = low.draw(1);
    for (int x = 272; x <= 317; ++x) EXPECT_TRUE(same(at(c, x, 3), {18, 18, 30})) << x;

    VectorHud high(272);
    // Far past the bar's end: the lit part has to stop at column 317, with red 317 - 272 = 45, and
    // must not paint over the frame at 318.
    high.energy = 400;
    const enhance::Canvas d = high.draw(1);
    EXPECT_TRUE(same(at(d, 317, 3), {45, 102, 7}));
    EXPECT_TRUE(same(at(d, 318, 3), {235, 235, 235}));
}

TEST(BossHudVector, WideCanvasesShiftTheHudByTheMargin) {
    VectorHud v(272);
    // The HUD keeps its arena columns and moves right by the margin, so bar column 272 lands at
    // canvas column 312.
    const enhance::Canvas c = v.draw(1, 40);
    EXPECT_TRUE(same(at(c, 40 + 272, 1), {0, 100, 7}));
    EXPECT_TRUE(same(at(c, 40 + 271, 1), {235, 235, 235}));
    EXPECT_EQ(c.at(40 + 319, 1)[3], 0);
}

TEST(BossHudKey, EveryInputChangesTheKey) {
    // Two RGBA pixels, enough to change a single byte further down.
    BossHudBar bar{272, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    const std::uint64_t base = boss_hud_key(3, 317, true, false, 0, 320, bar);
    EXPECT_NE(base, 0U);
    // The same inputs must give the same key. Each comparison after this one changes one argument,
    // so a key that left it out would come out equal and fail.
    EXPECT_EQ(base, boss_hud_key(3, 317, true, false, 0, 320, bar));
    EXPECT_NE(base, boss_hud_key(2, 317, true, false, 0, 320, bar));
    EXPECT_NE(base, boss_hud_key(3, 316, true, false, 0, 320, bar));
    EXPECT_NE(base, boss_hud_key(3, 317, false, false, 0, 320, bar));
    EXPECT_NE(base, boss_hud_key(3, 317, true, true, 0, 320, bar));
    // The total width is 340 in both calls, so just the margin can make these keys differ.
    EXPECT_NE(boss_hud_key(3, 317, true, true, 10, 340, bar), boss_hud_key(3, 317, true, true, 11, 340, bar));
    BossHudBar other = bar;
    // The very last byte is changed, so hashing only the bar's position or the start of its pixels
    // wouldn't be enough.
    other.bar_pixels[7] = 9;
    EXPECT_NE(base, boss_hud_key(3, 317, true, false, 0, 320, other));
}

}  // namespace
}  // namespace quorlix::presentation
