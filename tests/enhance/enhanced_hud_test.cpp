/*
 * Checks the layout of the enhanced HUD and the drawing of its bars. A SystemsState goes into
 * compute_enhanced_hud_layout, which gives lists of texts, boxes and fills in game pixels;
 * draw_enhanced_hud_bars then scales the boxes and fills and shifts them by a margin, while the
 * texts are drawn separately through HdText. The layout call leaves that renderer at a cap height
 * of 8, so a caller has to set the size again before drawing at a larger scale. The tests rely on
 * the order of the texts and on the food fill coming before the energy pips.
 */
#include "enhance/enhanced_hud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/enhance/text_fixtures.h"

namespace quorlix::test {
namespace {

using enhance::EnhancedHudLayout;
using enhance::HdText;
using enhance::Rgb;

// Four ints follow the score, in the order food, lives, energy, timer, so swapped arguments still
// compile. Other fields keep their defaults.
core::SystemsState hud_state(std::int64_t score, int food, int lives, int energy, int timer) {
    core::SystemsState state;
    state.score = score;
    state.food = food;
    state.lives = lives;
    state.energy = energy;
    state.timer = timer;
    return state;
}

// Keeps the layout's order, which the tests below index by number: 2 is the score, 5 the lives, 6
// the timer, and 3 and 7 the labels Lives and Time.
std::vector<std::string> texts_of(const EnhancedHudLayout& layout) {
    std::vector<std::string> out;
    for (const auto& item : layout.texts) out.push_back(item.text);
    return out;
}

bool same_rgb(Rgb a, Rgb b) {
    return a == b;
}

// Without a font every width is 0, which pins every position of the layout.
TEST(EnhancedHud, PositionsWithoutAFont) {
    HdText text;
    const EnhancedHudLayout layout = compute_enhanced_hud_layout(text, hud_state(1234, 10, 3, 4, 50));
    ASSERT_EQ(texts_of(layout),
              (std::vector<std::string>{"Score", "Food", "001234", "Lives", "Energy", "03", "50", "Time"}));
    // With zero widths, values start 6 past their labels. The right half starts at 0 + 41 + 24 =
    // 65, because the score column is at least as wide as the 41-pixel food frame, and its values
    // start at 65 + 6 = 71.
    const int xs[] = {0, 0, 6, 65, 65, 71, 318, 312};
    const int ys[] = {10, 21, 10, 10, 21, 10, 10, 10};
    for (std::size_t i = 0; i < layout.texts.size(); ++i) {
        EXPECT_EQ(layout.texts[i].x, xs[i]) << i;
        EXPECT_EQ(layout.texts[i].y, ys[i]) << i;
        EXPECT_TRUE(same_rgb(layout.texts[i].colour, enhance::kHudLabelWhite)) << i;
    }
    ASSERT_EQ(layout.boxes.size(), 2U);
    EXPECT_EQ(
        (std::array<int, 4>{layout.boxes[0].x, layout.boxes[0].y, layout.boxes[0].w, layout.boxes[0].h}),
        (std::array<int, 4>{6, 13, 41, 8}));
    EXPECT_EQ(
        (std::array<int, 4>{layout.boxes[1].x, layout.boxes[1].y, layout.boxes[1].w, layout.boxes[1].h}),
        (std::array<int, 4>{71, 13, 41, 8}));
    // The food bar (10 of 46: 8 pixels), then four pips 4 pixels apart.
    ASSERT_EQ(layout.fills.size(), 5U);
    // The frame's 1-pixel border leaves 39 of its 41 columns, and 39 * 10 / 46 = 8.48 rounds to 8.
    EXPECT_EQ(
        (std::array<int, 4>{layout.fills[0].x, layout.fills[0].y, layout.fills[0].w, layout.fills[0].h}),
        (std::array<int, 4>{7, 14, 8, 6}));
    for (int i = 0; i < 4; ++i) {
        const auto& pip = layout.fills[static_cast<std::size_t>(i) + 1];
        // Ten such pips take 10 * 4 - 1 = 39 columns, which is the frame's whole interior.
        EXPECT_EQ((std::array<int, 4>{pip.x, pip.y, pip.w, pip.h}),
                  (std::array<int, 4>{72 + 4 * i, 14, 3, 6}));
    }
}

TEST(EnhancedHud, ValuesBarsAndColours) {
    struct Case {
        const char* name;
        core::SystemsState state;
        std::string score, lives, timer;
        Rgb timer_colour;
        int food_width;  // 0: no food fill
        Rgb food_colour;
        int pips;
        Rgb pip_colour;
    };
    const Rgb white = enhance::kHudLabelWhite;
    const Rgb warning = enhance::kHudTimerWarning;
    const Rgb red{210, 55, 45};
    const Rgb amber{235, 200, 45};
    const Rgb green{80, 210, 80};
    // The rows sit on the limits: the score is held to 0..999999, lives and timer stop at 0 but
    // may grow a third digit, and the timer takes the warning colour at 10 but is white at 11.
    // Food is full at 46 and energy at 10. One food of 46 gives 0.85, rounded to 1 pixel, and 23
    // gives 19.5, rounded to 20.
    const Case cases[] = {
        {"negative score", hud_state(-5, 0, 3, 0, 11), "000000", "03", "11", white, 0, red, 0, red},
        {"score cap",
         hud_state(1234567, 1, 9, -2, 10),
         "999999",
         "09",
         "10",
         warning,
         1,
         {211, 61, 45},
         0,
         red},
        {"half food",
         hud_state(0, 23, 123, 3, -4),
         "000000",
         "123",
         "00",
         warning,
         20,
         amber,
         3,
         {225, 142, 45}},
        {"full food", hud_state(7, 46, -1, 10, 99), "000007", "00", "99", white, 39, green, 10, green},
        {"more food", hud_state(7, 60, 0, 15, 250), "000007", "00", "250", white, 39, green, 10, green},
        {"no food", hud_state(7, -3, 1, 1, 11), "000007", "01", "11", white, 0, red, 1, {215, 84, 45}},
    };
    HdText text;
    for (const Case& c : cases) {
        const EnhancedHudLayout layout = compute_enhanced_hud_layout(text, c.state);
        EXPECT_EQ(layout.texts[2].text, c.score) << c.name;
        EXPECT_EQ(layout.texts[5].text, c.lives) << c.name;
        EXPECT_EQ(layout.texts[6].text, c.timer) << c.name;
        EXPECT_TRUE(same_rgb(layout.texts[6].colour, c.timer_colour)) << c.name;
        // An empty food bar adds no fill at all, so the first pip is at index 0 then and at index
        // 1 otherwise.
        const std::size_t food_fills = c.food_width > 0 ? 1 : 0;
        ASSERT_EQ(layout.fills.size(), food_fills + static_cast<std::size_t>(c.pips)) << c.name;
        if (c.food_width > 0) {
            EXPECT_EQ(layout.fills[0].w, c.food_width) << c.name;
            const auto& f = layout.fills[0];
            EXPECT_TRUE(same_rgb(Rgb{static_cast<std::uint8_t>(f.r), static_cast<std::uint8_t>(f.g),
                                     static_cast<std::uint8_t>(f.b)},
                                 c.food_colour))
                << c.name << " " << f.r << "," << f.g << "," << f.b;
        }
        for (std::size_t i = food_fills; i < layout.fills.size(); ++i) {
            const auto& f = layout.fills[i];
            EXPECT_TRUE(same_rgb(Rgb{static_cast<std::uint8_t>(f.r), static_cast<std::uint8_t>(f.g),
                                     static_cast<std::uint8_t>(f.b)},
                                 c.pip_colour))
                << c.name << " " << f.r << "," << f.g << "," << f.b;
        }
    }
    EXPECT_TRUE(same_rgb(enhance::hud_ramp(0.0), red));
    EXPECT_TRUE(same_rgb(enhance::hud_ramp(0.5), amber));
    EXPECT_TRUE(same_rgb(enhance::hud_ramp(1.0), green));
    // 0.3 is 0.6 of the way from red to amber: 210 + 0.6 * 25 = 225 and 55 + 0.6 * 145 = 142.
    EXPECT_TRUE(same_rgb(enhance::hud_ramp(0.3), Rgb{225, 142, 45}));
}

// Widths come from the renderer at a cap height of 8, where it is left.
TEST(EnhancedHud, WidthsPushTheRightHalf) {
    HdText text;
    ASSERT_TRUE(text.load_bytes(shipped_font(enhance::kFreckleFont), 4));
    for (const std::int64_t score : {0LL, 999999LL}) {
        const EnhancedHudLayout layout = compute_enhanced_hud_layout(text, hud_state(score, 5, 3, 5, 30));
        // The face was loaded at scale 4; the measurements below match the layout only because it
        // leaves the size at 8.
        EXPECT_EQ(text.px(), 8);
        const int labels = std::max(text.measure("Score"), text.measure("Food"));
        EXPECT_GT(labels, 0);
        EXPECT_EQ(layout.texts[2].x, labels + 6);
        const int right = labels + std::max(text.measure(layout.texts[2].text), 41) + 24;
        EXPECT_EQ(layout.texts[3].x, right);
        const int right_labels = std::max(text.measure("Lives"), text.measure("Energy"));
        EXPECT_EQ(layout.texts[5].x, right + right_labels + 6);
        EXPECT_EQ(layout.boxes[1].x, right + right_labels + 6);
        // The timer is right-aligned to 318, so a wider number moves its left edge and also its
        // label, which ends 6 pixels before the number.
        const int t = text.measure("30");
        EXPECT_EQ(layout.texts[6].x, 318 - t);
        EXPECT_EQ(layout.texts[7].x, 312 - t - text.measure("Time"));
    }

    // A score text wider than its 41-pixel frame moves the right half by the
    // excess: with a face whose every glyph is 1000 units wide, six digits
    // measure 69 pixels at a cap height of 8 (8 / 700 units per unit).
    TtfFont wide = sample_ttf_font();
    // The digits come out as glyph 0, the box for characters a face lacks, so this one advance
    // widens them all.
    wide.glyphs[0].advance = 1000;
    HdText wide_text;
    ASSERT_TRUE(wide_text.load_bytes(ttf_file(wide), 1));
    const EnhancedHudLayout layout = compute_enhanced_hud_layout(wide_text, hud_state(5, 5, 3, 5, 30));
    const int labels = std::max(wide_text.measure("Score"), wide_text.measure("Food"));
    EXPECT_EQ(wide_text.measure("000005"), 69);
    EXPECT_EQ(layout.texts[3].x, labels + 69 + 24);
}

TEST(EnhancedHud, BoxesAndFillsAtScale) {
    // With scale 3 and an offset of 40, the food frame of a layout whose labels
    // are 30 wide covers columns 228..350 and rows 39..62, its border 3 thick.
    EnhancedHudLayout layout;
    layout.boxes.push_back({36, 13, 41, 8});
    // The fill lands on columns (37 + 40) * 3 = 231 to 236 and rows 42 to 59, directly inside the
    // border.
    layout.fills.push_back({37, 14, 2, 6, 80, 210, 80});
    // An alpha of 4 lets the probes see both that drawn pixels become opaque and that the others
    // keep all four bytes.
    Picture pic(400, 80, {1, 2, 3}, 4);
    enhance::draw_enhanced_hud_bars(pic.canvas(), 3, layout, 40);
    const std::vector<std::uint8_t> border{235, 235, 235, 255};
    const std::vector<std::uint8_t> inside{18, 18, 30, 255};
    const std::vector<std::uint8_t> fill{80, 210, 80, 255};
    const std::vector<std::uint8_t> untouched{1, 2, 3, 4};
    struct Probe {
        int x, y;
        const std::vector<std::uint8_t>& want;
    };
    // Several probes are neighbours across an edge, such as 230 and 231 for border and fill or 236
    // and 237 for fill and interior, so an error of one pixel shows.
    const Probe probes[] = {
        {228, 39, border},    {350, 62, border},    {230, 50, border},    {348, 50, border},
        {300, 41, border},    {300, 60, border},    {347, 50, inside},    {300, 42, inside},
        {300, 59, inside},    {231, 42, fill},      {236, 59, fill},      {237, 50, inside},
        {227, 39, untouched}, {351, 50, untouched}, {300, 38, untouched}, {300, 63, untouched},
    };
    for (const Probe& p : probes) EXPECT_EQ(pic.at(p.x, p.y), p.want) << p.x << "," << p.y;

    // Far outside the canvas, nothing is written.
    Picture small(20, 20);
    const Picture before = small;
    EnhancedHudLayout far;
    far.boxes.push_back({-1000, 500, 41, 8});
    // 2000000000 * 6 does not fit in 32 bits, so this fill also covers scaling a coordinate before
    // it is clipped.
    far.fills.push_back({2000000000, 1, 5, 5, 1, 1, 1});
    enhance::draw_enhanced_hud_bars(small.canvas(), 6, far, 0);
    EXPECT_EQ(small.pixels, before.pixels);
}

TEST(EnhancedHud, BarsWithinTheGameColumnsDrawTheSameOnTheWideCanvas) {
    // Drawn straight onto a wide canvas at the margin, or onto the game
    // picture alone and copied in there: the same bytes whenever the bars
    // lie within the game's columns.
    HdText text;
    ASSERT_TRUE(text.load_bytes(shipped_font(enhance::kFreckleFont), 2));
    struct Case {
        EnhancedHudLayout layout;
        bool within;
    };
    auto boxed = [](EnhancedHudLayout::Box box) {
        EnhancedHudLayout l;
        l.boxes.push_back(box);
        return l;
    };
    auto filled = [](EnhancedHudLayout::Fill fill) {
        EnhancedHudLayout l;
        l.fills.push_back(fill);
        return l;
    };
    // The right limit is exclusive: 299 + 21 = 320 is within, 300 + 21 is not. A box of zero width
    // or height is reported as not within, while a zero-width fill is ignored even at column 330.
    const Case cases[] = {
        {compute_enhanced_hud_layout(text, hud_state(12345, 23, 3, 7, 9)), true},
        {boxed({299, 13, 21, 8}), true},
        {boxed({300, 13, 21, 8}), false},
        {boxed({-1, 13, 41, 8}), false},
        {boxed({10, 13, 0, 8}), false},
        {boxed({10, 13, 5, 0}), false},
        {filled({319, 0, 1, 3, 9, 9, 9}), true},
        {filled({319, 0, 2, 3, 9, 9, 9}), false},
        {filled({330, 0, 0, 5, 9, 9, 9}), true},  // not drawn at all
        {EnhancedHudLayout{}, true},
    };
    constexpr int kScale = 2;
    constexpr int kMargin = 10;
    constexpr int kWide = (320 + 2 * kMargin) * kScale;
    constexpr int kGame = 320 * kScale;
    constexpr int kRows = 30 * kScale;
    for (const Case& c : cases) {
        EXPECT_EQ(enhance::hud_bars_within(c.layout, 320), c.within) << &c - cases;
        // Bars that leave the game's columns may reach the margin in the direct drawing but cannot
        // in the game picture, so equality is not expected.
        if (!c.within) continue;
        Picture direct(kWide, kRows, {40, 60, 90});
        Picture copied = direct;
        enhance::draw_enhanced_hud_bars(direct.canvas(), kScale, c.layout, kMargin);
        Picture game(kGame, kRows);
        const std::size_t offset = static_cast<std::size_t>(kMargin) * kScale * 4;
        // The game picture starts from the wide canvas's own pixels, so the copy back changes
        // nothing but what the bars drew.
        for (int y = 0; y < kRows; ++y) {
            std::copy_n(copied.pixels.begin() + static_cast<std::ptrdiff_t>(y * kWide * 4 + offset),
                        kGame * 4, game.pixels.begin() + static_cast<std::ptrdiff_t>(y * kGame * 4));
        }
        enhance::draw_enhanced_hud_bars(game.canvas(), kScale, c.layout, 0);
        for (int y = 0; y < kRows; ++y) {
            std::copy_n(game.pixels.begin() + static_cast<std::ptrdiff_t>(y * kGame * 4), kGame * 4,
                        copied.pixels.begin() + static_cast<std::ptrdiff_t>(y * kWide * 4 + offset));
        }
        EXPECT_EQ(direct.pixels, copied.pixels) << &c - cases;
    }
}

// The HUD as a presenter draws it: bars into the upscaled frame, then each
// text at a cap height of 8 game pixels with its position scaled.
RgbaImage hud_picture(int scale) {
    HdText text;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a picture.
    EXPECT_TRUE(text.load_bytes(shipped_font(enhance::kFreckleFont), scale));
    const EnhancedHudLayout layout = compute_enhanced_hud_layout(text, hud_state(12345, 23, 3, 7, 9));
    Picture pic(320 * scale, 28 * scale, {40, 60, 90});
    enhance::draw_enhanced_hud_bars(pic.canvas(), scale, layout, 0);
    text.set_px(8 * scale);
    for (const auto& item : layout.texts)
        text.draw(pic.canvas(), item.x * scale, item.y * scale, item.text, item.colour);
    return pic.image();
}

TEST(EnhancedHud, GoldenPictures) {
    for (const int scale : {2, 4}) {
        const std::string name = "enhanced_hud_x" + std::to_string(scale) + ".png";
        EXPECT_EQ(compare_with_golden(golden_path("enhance", name), hud_picture(scale)), "");
    }
}

}  // namespace
}  // namespace quorlix::test
