/*
 * Draws the classic status display into an undrawn 320 by 200 frame and checks it by golden
 * picture, by single pixels and by the set of colours inside a box. Most tests go through draw,
 * which takes a level from a cache, lets a callback set the state fields that matter and hands
 * back both frame and state. Expected colours are read from the palette in use, so the checks
 * follow the fixture's art.
 */
#include "presentation/level/classic_hud.h"

#include <gtest/gtest.h>

#include "presentation/level/level_load.h"
#include "tests/presentation/level/level_fixture.h"
#include "tests/support/png_io.h"

namespace quorlix::presentation {
namespace {

using testing::fixture_folder;

// Loads a level on first use and keeps it until the program ends. A std::map never moves its
// nodes, so a returned reference stays valid when another level is added later. A failed load is
// reported but the entry stays, so it is not tried again.
const Loaded& level_of(int internal) {
    static std::map<int, Loaded> levels;
    auto [it, fresh] = levels.try_emplace(internal);
    if (fresh) {
        EXPECT_TRUE(load_level(fixture_folder(), it->second, internal, 0));
    }
    return it->second;
}

// Frame and state travel together so that a test can check the pixels and also that drawing left
// the state as it was.
struct Hud {
    FrameBuffer frame = make_frame(320, 200);
    core::SystemsState state;
};

// The level number is set before `set` runs, so the callback sees it and has the last word. A null
// palette stands for the level's own.
Hud draw(int internal, const std::function<void(core::SystemsState&)>& set, bool enhanced = false,
         const std::vector<formats::Rgb>* palette = nullptr) {
    const Loaded& level = level_of(internal);
    Hud hud;
    hud.state.level = internal;
    set(hud.state);
    draw_hud(hud.frame, hud.state, level.font, level.assets.object_sprites,
             palette != nullptr ? *palette : level.assets.palette, enhanced);
    return hud;
}

// Reading an undrawn pixel fails the test and names its coordinates. Pixels are four bytes each,
// row by row: in a 320 wide frame, x 173 and y 2 start at byte (2 * 320 + 173) * 4 = 3252.
formats::Rgb at(const FrameBuffer& f, int x, int y) {
    const std::uint8_t* p = &f.pixels[(static_cast<std::size_t>(y) * f.width + x) * 4];
    EXPECT_EQ(p[3], 255) << x << "," << y;
    return {p[0], p[1], p[2]};
}

// Alpha alone decides, so a pixel drawn in black still counts as drawn, which the small-palette
// test depends on.
bool drawn(const FrameBuffer& f, int x, int y) {
    return f.pixels[(static_cast<std::size_t>(y) * f.width + x) * 4 + 3] != 0;
}

// The colours of the drawn pixels inside a box.
std::set<std::tuple<int, int, int>> colours_in(const FrameBuffer& f, int x0, int y0, int x1, int y1) {
    std::set<std::tuple<int, int, int>> out;
    // Both corners belong to the box: x 296 to 319 and y 0 to 7 cover 24 by 8 pixels.
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // Skipped before at() is called, because at() fails on a pixel that is not opaque.
            if (!drawn(f, x, y)) continue;
            const formats::Rgb c = at(f, x, y);
            out.emplace(c.r, c.g, c.b);
        }
    }
    return out;
}

void expect_golden(const FrameBuffer& frame, const std::string& name) {
    // The comparison answers with a text that is empty on a match, so a mismatch shows that text
    // in the test's output.
    const test::RgbaImage image{frame.width, frame.height, frame.pixels};
    EXPECT_EQ(test::compare_with_golden(test::golden_path("presentation/level", name), image), "") << name;
}

TEST(ClassicHud, FullValuesAreCappedAndMatchTheirPicture) {
    // Several values lie past what is drawn: the score has seven digits, food 50 exceeds the 46
    // columns from x 128 to 173, and energy 12 exceeds the ten pips.
    const Hud hud = draw(1, [](core::SystemsState& s) {
        s.score = 1234567;
        s.food = 50;
        s.lives = 105;
        s.timer = 10;
        s.energy = 12;
        s.intro_countdown = 17;
    });
    expect_golden(hud.frame, "hud_classic_full.png");
    EXPECT_EQ(hud.state.food, 50) << "drawing leaves the count to the turn";
    const auto& pal = level_of(1).assets.palette;
    // The food bar is filled from 128 to 173; the outline's right edge is one row shorter than its left.
    EXPECT_EQ(at(hud.frame, 173, 2), pal[5]);
    EXPECT_EQ(at(hud.frame, 128, 5), pal[15]);
    EXPECT_EQ(at(hud.frame, 174, 4), pal[15]);
    EXPECT_FALSE(drawn(hud.frame, 174, 5));
    EXPECT_EQ(at(hud.frame, 173, 6), pal[15]);
    // At x 136 entry 15 lies over the fill in row 3, while row 2 above it still shows the fill.
    EXPECT_EQ(at(hud.frame, 136, 3), pal[15]);
    EXPECT_EQ(at(hud.frame, 136, 2), pal[5]);
    // Ten pips, the last on x 101 and 102, then the bar's background.
    EXPECT_EQ(at(hud.frame, 101, 11), pal[5]);
    EXPECT_EQ(at(hud.frame, 102, 15), pal[5]);
    EXPECT_EQ(at(hud.frame, 103, 11), pal[0]);
    // Timer 10 in entry 5.
    EXPECT_EQ(colours_in(hud.frame, 296, 0, 319, 7),
              (std::set<std::tuple<int, int, int>>{{pal[5].r, pal[5].g, pal[5].b}}));
}

TEST(ClassicHud, EmptyValuesAndTheBackgroundOfOtherLevels) {
    // The opposite ends: score and lives below zero, no food and no energy. Timer 11 is just above
    // the 10 of the test before, and its digits change from entry 5 to entry 15.
    const Hud hud = draw(3, [](core::SystemsState& s) {
        s.score = -5;
        s.food = 0;
        s.lives = -2;
        s.timer = 11;
        s.energy = 0;
        s.intro_countdown = 1;
    });
    expect_golden(hud.frame, "hud_classic_empty.png");
    const auto& pal = level_of(3).assets.palette;
    EXPECT_EQ(at(hud.frame, 150, 2), pal[0]) << "the food bar's background is entry 0 outside level 1";
    EXPECT_EQ(at(hud.frame, 66, 12), pal[0]) << "no pips";
    EXPECT_EQ(colours_in(hud.frame, 296, 0, 319, 7),
              (std::set<std::tuple<int, int, int>>{{pal[15].r, pal[15].g, pal[15].b}}));
    EXPECT_FALSE(drawn(hud.frame, 140, 110)) << "no level-start sprites at countdown 1";

    // Food is empty here too, so the fill does not cover x 150 and the background of level 1
    // shows, entry 4 instead of entry 0.
    const Hud level1 = draw(1, [](core::SystemsState& s) { s.food = 0; });
    EXPECT_EQ(at(level1.frame, 150, 2), level_of(1).assets.palette[4]);
}

TEST(ClassicHud, ScoresAreClampedToSixDigits) {
    // "000000" and "999999" draw the same glyph runs as 0 and 999999.
    const auto score_area = [](std::int64_t score) {
        const Hud hud = draw(1, [score](core::SystemsState& s) { s.score = score; });
        // Only x 48 to 95 and y 0 to 7 are copied out, so no other figure can affect the
        // comparison.
        FrameBuffer area = make_frame(48, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 48; ++x) {
                std::copy_n(&hud.frame.pixels[(static_cast<std::size_t>(y) * 320 + 48 + x) * 4], 4,
                            &area.pixels[(static_cast<std::size_t>(y) * 48 + x) * 4]);
            }
        }
        return area.pixels;
    };
    EXPECT_EQ(score_area(-1), score_area(0));
    // The lowest 64-bit value cannot be negated without overflow, so it tests the clamp at its
    // hardest point.
    EXPECT_EQ(score_area(INT64_MIN), score_area(0));
    EXPECT_EQ(score_area(1234567), score_area(999999));
    // Without this check the equalities above would also hold if the box missed the digits
    // altogether.
    EXPECT_NE(score_area(999998), score_area(999999));
}

TEST(ClassicHud, SmallPalettesEmptyFontsAndTheEnhancedLook) {
    // Entries 5 and 15 do not exist in this palette. None of the four colours is black, so the
    // black found below is not one of them.
    const std::vector<formats::Rgb> four = {{9, 9, 9}, {50, 50, 50}, {90, 90, 90}, {130, 130, 130}};
    const Hud small = draw(
        3,
        [](core::SystemsState& s) {
            s.food = 20;
            s.score = 888888;
        },
        false, &four);
    EXPECT_EQ(at(small.frame, 140, 2), (formats::Rgb{0, 0, 0})) << "the food fill of entry 5 is black";
    EXPECT_EQ(colours_in(small.frame, 48, 0, 95, 7), (std::set<std::tuple<int, int, int>>{{0, 0, 0}}));

    // No font: nothing at all, not even the level-start sprites.
    Hud none;
    // draw always passes the level's font, so this case calls draw_hud itself with an empty one.
    none.state.food = 60;
    none.state.intro_countdown = 17;
    draw_hud(none.frame, none.state, {}, level_of(1).assets.object_sprites, level_of(1).assets.palette,
             false);
    EXPECT_EQ(none.frame.pixels, make_frame(320, 200).pixels);
    EXPECT_EQ(none.state.food, 60);

    // Enhanced: only the level-start sprites.
    const Hud enhanced = draw(
        1,
        [](core::SystemsState& s) {
            s.food = 47;
            s.intro_countdown = 2;
        },
        true);
    EXPECT_EQ(enhanced.state.food, 47);
    EXPECT_TRUE(colours_in(enhanced.frame, 0, 0, 319, 20).empty()) << "no figures";
    EXPECT_FALSE(colours_in(enhanced.frame, 120, 60, 220, 140).empty()) << "the level-start sprites";
    const Hud kept = draw(
        1,
        [](core::SystemsState& s) {
            s.food = 46;
            // Countdown 0 removes the level-start sprites as well, so the frame must equal an
            // untouched one byte for byte.
            s.intro_countdown = 0;
        },
        true);
    EXPECT_EQ(kept.state.food, 46);
    EXPECT_EQ(kept.frame.pixels, make_frame(320, 200).pixels);
}

}  // namespace
}  // namespace quorlix::presentation
