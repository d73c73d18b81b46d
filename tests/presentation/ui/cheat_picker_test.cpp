// The power-up cheat picker: its keys, its labels and its two drawings.
#include "presentation/ui/cheat_picker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/enhance/text_fixtures.h"
#include "tests/presentation/ui/menu_harness.h"

namespace quorlix::presentation {
namespace {

// Collects the granted row numbers. The callback holds a pointer to this object, so the object
// must outlive it, and rows add up over several callbacks.
struct Grants {
    std::vector<int> rows;
    std::function<void(int)> fn() {
        return [this](int row) { rows.push_back(row); };
    }
};

TEST(CheatPickerKeys, UpAndDownWrapAndTheChoiceGrantsAndCloses) {
    CheatPicker p{true, 0};
    Grants g;
    // Going up from row 0 lands on row 5, the last of six, and going down from there returns to 0.
    EXPECT_TRUE(p.handle_key(SDLK_UP, g.fn()));
    EXPECT_EQ(p.selected, 5);
    EXPECT_TRUE(p.handle_key(SDLK_DOWN, g.fn()));
    EXPECT_EQ(p.selected, 0);
    p.selected = 1;
    // A digit picks its own row whatever is selected: '4' grants row 3 while row 1 is selected.
    EXPECT_TRUE(p.handle_key('4', g.fn()));
    EXPECT_EQ(g.rows, std::vector<int>{3});
    EXPECT_FALSE(p.open);

    p = CheatPicker{true, 2};
    EXPECT_TRUE(p.handle_key(SDLK_RETURN, g.fn()));
    // The 3 is still there from the digit above; Enter added the selected row 2.
    EXPECT_EQ(g.rows, (std::vector<int>{3, 2}));
    EXPECT_FALSE(p.open);
}

TEST(CheatPickerKeys, OtherKeysAreSwallowedAndBackOrCheatsClose) {
    Grants g;
    CheatPicker p{true, 2};
    // '0' and '7' lie just outside the row digits 1 to 6. The result is true although nothing
    // happens, which keeps the key from reaching the level.
    for (const int key : {int{'0'}, int{'7'}, int{'q'}, int{SDLK_F3}}) {
        EXPECT_TRUE(p.handle_key(key, g.fn())) << key;
        EXPECT_TRUE(p.open);
        EXPECT_EQ(p.selected, 2);
    }
    EXPECT_TRUE(g.rows.empty());
    for (const Action closer : {Back, Cheats}) {
        CheatPicker q{true, 4};
        // The key comes from the default controls, so the test follows a changed default; front()
        // needs the action to have at least one key.
        EXPECT_TRUE(q.handle_key(defaults().codes[closer].front(), g.fn()));
        EXPECT_FALSE(q.open);
        EXPECT_EQ(q.selected, 4);
    }
    EXPECT_TRUE(g.rows.empty());

    // Closed: the key is the level's, and nothing changes.
    CheatPicker closed{false, 3};
    EXPECT_FALSE(closed.handle_key(SDLK_DOWN, g.fn()));
    EXPECT_EQ(closed.selected, 3);
    EXPECT_FALSE(closed.open);
}

// Labels count from 1 while rows count from 0. Unselected rows begin with two blanks, as wide as
// "> ", so the numbers stay in one column.
TEST(CheatPickerLabels, PrefixNumberAndName) {
    const CheatPicker p{true, 0};
    EXPECT_EQ(p.row_label(0), "> 1 SPRING");
    EXPECT_EQ(p.row_label(3), "  4 EXTRA LIFE");
    EXPECT_EQ(p.row_label(5), "  6 AXE");
}

FrameBuffer flat(int w, int h, std::uint8_t v) {
    FrameBuffer f = make_frame(w, h);
    for (std::size_t i = 0; i < f.pixels.size(); i += 4) {
        f.pixels[i] = f.pixels[i + 1] = f.pixels[i + 2] = v;
        f.pixels[i + 3] = 255;
    }
    return f;
}

// Points at the red byte of a pixel, with green, blue and alpha behind it. Nothing is clipped: x
// and y must lie inside the frame.
const std::uint8_t* at(const FrameBuffer& f, int x, int y) {
    return &f.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) +
                      static_cast<std::size_t>(x)) *
                     4U];
}

// One glyph for each printable ASCII character, 32 to 126, with no bit set. Text drawn with them
// leaves no ink, so the panel can be measured alone.
std::vector<formats::Sprite> empty_glyphs() {
    formats::Sprite g;
    g.width = 6;
    g.height = 7;
    g.kind = formats::kSpriteGlyph;
    g.planes.assign(7, 0);
    return std::vector<formats::Sprite>(95, g);
}

TEST(CheatPickerNative, ThePanelDarkensTowardsItsColourInsideItsEdges) {
    FrameBuffer f = flat(320, 200, 100);
    CheatPicker{true, 0}.draw_native(f, empty_glyphs());
    const std::uint8_t* in = at(f, 50, 44);
    // Over black the panel's red is 12, as the next test shows, so about 22 of these 34 are what
    // is left of the grey 100 behind it.
    EXPECT_EQ(in[0], 34);
    EXPECT_EQ(in[1], 34);
    EXPECT_EQ(in[2], 53);
    EXPECT_EQ(at(f, 269, 181)[2], 53);
    // The panel covers x 50 to 269 and y 44 to 181; each point lies one pixel beyond one of its
    // edges.
    for (const auto& [x, y] : {std::pair{49, 100}, {270, 100}, {100, 43}, {100, 182}}) {
        EXPECT_EQ(at(f, x, y)[0], 100) << x << "," << y;
        EXPECT_EQ(at(f, x, y)[2], 100) << x << "," << y;
    }
    // Without glyphs nothing is drawn at all.
    FrameBuffer g = flat(320, 200, 100);
    CheatPicker{true, 0}.draw_native(g, {});
    EXPECT_EQ(at(g, 100, 100)[0], 100);
}

TEST(CheatPickerNative, LinesAreCentredInTheirColours) {
    // Solid glyphs: each line is a bar as wide as its text.
    formats::Sprite solid;
    solid.width = 4;
    solid.height = 5;
    solid.kind = formats::kSpriteGlyph;
    // Five rows of one byte; the four high bits fill the glyph's width of 4.
    solid.planes.assign(5, 0xF0);
    std::vector<formats::Sprite> glyphs(95, solid);
    FrameBuffer f = flat(320, 200, 0);
    CheatPicker{true, 1}.draw_native(f, glyphs);
    // "- POWER-UP CHEAT -": 18 characters of 4 pixels, from x (320 - 72) / 2.
    EXPECT_EQ(at(f, 124, 55)[0], 252);
    EXPECT_EQ(at(f, 124, 55)[2], 252);
    EXPECT_EQ(at(f, 123, 55)[0], 12);
    // Row 1 ("> 2 BOMB", from x 144) is selected: yellow on row 88; row 0
    // ("  1 SPRING", from x 140) grey on row 76.
    EXPECT_EQ(at(f, 150, 87)[2], 64);
    EXPECT_EQ(at(f, 143, 87)[0], 12);
    EXPECT_EQ(at(f, 150, 75)[2], 185);
    // The key help on row 176: 24 characters, 96 pixels from x 112.
    EXPECT_EQ(at(f, 112, 175)[0], 170);
    EXPECT_EQ(at(f, 111, 175)[0], 12);
}

// The canvas is four times 320x200, and so is the panel: x 50 to 270 becomes 200 to 1080, y 44 to
// 182 becomes 176 to 728. The far edges are exclusive, so 1079 and 727 are the last pixels inside.
TEST(CheatPickerHd, PanelBoundsAndTitleBaselineScaleWithTheCanvas) {
    std::vector<std::uint8_t> pixels(1280U * 800U * 4U, 0);
    const enhance::Canvas canvas = enhance::canvas_over(pixels, 1280, 800);
    enhance::HdText no_font;  // nothing loaded: only the panel
    CheatPicker{true, 0}.draw_hd(canvas, no_font);
    const auto px = [&](int x, int y) { return canvas.at(x, y); };
    EXPECT_EQ(px(200, 176)[3], 214);
    EXPECT_EQ(px(1079, 727)[2], 36);
    EXPECT_EQ(px(199, 300)[3], 0);
    EXPECT_EQ(px(1080, 300)[3], 0);
    EXPECT_EQ(px(600, 175)[3], 0);
    EXPECT_EQ(px(600, 728)[3], 0);

    // With a font the title is centred with its baseline on row 208: the
    // band above the first row label matches the title drawn there alone.
    enhance::HdText text;
    ASSERT_TRUE(text.load_bytes(quorlix::test::shipped_font("FreckleFace-Regular.ttf"), 4));
    std::vector<std::uint8_t> drawn(1280U * 800U * 4U, 0);
    CheatPicker{true, 0}.draw_hd(enhance::canvas_over(drawn, 1280, 800), text);
    std::vector<std::uint8_t> alone(1280U * 800U * 4U, 0);
    const enhance::Canvas expected = enhance::canvas_over(alone, 1280, 800);
    // The expected picture is the panel without a font, with the title then drawn by hand at half
    // the canvas width less half the text's width.
    CheatPicker{true, 0}.draw_hd(expected, no_font);
    const std::string title = "- POWER-UP CHEAT -";
    text.draw(expected, 640 - text.measure(title) / 2, 208, title, {235, 235, 235});
    const std::size_t band_end = 240U * 1280U * 4U;
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.begin() + band_end, alone.begin()));
    // A title missing from both pictures would also compare equal, so the bright pixels are
    // counted. The step of 4 looks at the red byte of each pixel.
    std::size_t ink = 0;
    for (std::size_t i = 0; i < band_end; i += 4) ink += drawn[i] > 100 ? 1U : 0U;
    EXPECT_GT(ink, 500U);
}

}  // namespace
}  // namespace quorlix::presentation
