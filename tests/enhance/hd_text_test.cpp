#include "enhance/hd_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/enhance/text_fixtures.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::test {
namespace {

using enhance::BannerShader;
using enhance::HdText;
using enhance::Rgb;

// The sample font at a cap height of 70: its scale is then exactly 0.1 pixel
// per unit, so advances and boxes are whole pixels.
void load_sample(HdText& text, int s_height = 700) {
    ASSERT_TRUE(text.load_bytes(ttf_file(sample_ttf_font(s_height)), 1));
    text.set_px(70);
}

// The rows and columns that hold any pixel unlike the background.
struct Ink {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1;
    int bottom = -1;
};

Ink ink_of(const Picture& pic, const Picture& background) {
    Ink ink;
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            if (pic.at(x, y) == background.at(x, y)) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

TEST(HdText, BeforeAnyFontEverythingIsANoOp) {
    HdText text;
    text.set_px(24);
    EXPECT_FALSE(text.loaded());
    EXPECT_EQ(text.px(), 0);
    EXPECT_EQ(text.measure("GET READY!"), 0);
    EXPECT_TRUE(text.glyph('S').bitmap.empty());
    Picture pic(32, 32, {9, 9, 9}, 7);
    const Picture before = pic;
    text.draw(pic.canvas(), 4, 20, "Score", {255, 255, 255});
    text.draw_banner(pic.canvas(), 4, 20, "Score", BannerShader("fire", 0.0F));
    EXPECT_EQ(pic.pixels, before.pixels);

    // A failed first load leaves it just as empty.
    EXPECT_FALSE(text.load_bytes({1, 2, 3}, 2));
    EXPECT_FALSE(text.loaded());
    EXPECT_EQ(text.measure("Score"), 0);
}

TEST(HdText, LoadSizesTheCapitalSToEightPixelsPerScale) {
    HdText text;
    load_sample(text, 700);
    EXPECT_FLOAT_EQ(text.ref_scale(), 0.1F);  // 100 / (800 + 200)
    EXPECT_FLOAT_EQ(text.ref_cap(), 70.0F);   // 700 units at 0.1

    ASSERT_TRUE(text.load_bytes(ttf_file(sample_ttf_font(700)), 3));
    EXPECT_EQ(text.px(), 24);
    EXPECT_FLOAT_EQ(text.scale(), 24.0F * 0.1F / 70.0F);
    const HdText::Glyph& s = text.glyph('S');
    EXPECT_GE(s.h, 24);
    EXPECT_LE(s.h, 25);

    for (const std::string_view face : {enhance::kFreckleFont, enhance::kNotoFont}) {
        HdText shipped;
        ASSERT_TRUE(shipped.load_bytes(shipped_font(face), 2)) << face;
        EXPECT_EQ(shipped.px(), 16);
        EXPECT_GT(shipped.ref_cap(), 0.0F);
        EXPECT_FLOAT_EQ(shipped.scale(), shipped.ref_scale() * 16.0F / shipped.ref_cap());
        const int tall = shipped.glyph('S').h;
        EXPECT_GE(tall, 16) << face;
        EXPECT_LE(tall, 18) << face;  // the rasteriser's box rounding and the curves' overshoot
    }
}

TEST(HdText, SetPxDoesNothingBeforeAFont) {
    HdText text;
    text.set_px(30);
    EXPECT_EQ(text.px(), 0);
    EXPECT_EQ(text.scale(), 0.0F);
    load_sample(text);
    text.set_px(35);
    EXPECT_EQ(text.px(), 35);
    EXPECT_FLOAT_EQ(text.scale(), 0.05F);
}

TEST(HdText, MeasureAddsAdvancesAndKerning) {
    HdText text;
    load_sample(text);
    struct Case {
        std::string text;
        int width;
    };
    const Case cases[] = {
        {"", 0},     {"A", 60},   {"V", 60}, {"AV", 110},   // the pair is kerned by -100 units
        {"VA", 120}, {"   ", 75}, {"I", 30}, {"\xC8", 60},  // byte 200 is code point 200
        {"x", 50},                                          // missing: the .notdef advance
    };
    for (const Case& c : cases) EXPECT_EQ(text.measure(c.text), c.width) << c.text;

    // The same pair kerned through a GPOS pair-adjustment lookup.
    TtfFont positioned = sample_ttf_font();
    positioned.kerning_in_gpos = true;
    HdText gpos;
    ASSERT_TRUE(gpos.load_bytes(ttf_file(positioned), 1));
    gpos.set_px(70);
    EXPECT_EQ(gpos.measure("AV"), 110);
    EXPECT_EQ(gpos.measure("VA"), 120);

    // The shipped faces kern their pairs too.
    HdText noto;
    ASSERT_TRUE(noto.load_bytes(shipped_font(enhance::kNotoFont), 4));
    EXPECT_LT(noto.measure("AV"), noto.measure("A") + noto.measure("V"));
}

// Text from outside comes as code points: past 255 too, measured and drawn
// as the byte texts are.
TEST(HdText, CodePointTextsDrawLikeByteTexts) {
    HdText noto;
    ASSERT_TRUE(noto.load_bytes(shipped_font(enhance::kNotoFont), 3));
    EXPECT_EQ(noto.measure(U"T\u00FCsk\u00E4rion"), noto.measure("T\xFCsk\xE4rion"));
    Picture bytes(160, 40);
    Picture points(160, 40);
    noto.draw(bytes.canvas(), 2, 30, "T\xFCsk\xE4rion", {255, 255, 255});
    noto.draw(points.canvas(), 2, 30, U"T\u00FCsk\u00E4rion", {255, 255, 255});
    EXPECT_EQ(points.pixels, bytes.pixels);
    Picture blank(160, 40);
    Picture greek(160, 40);
    noto.draw(greek.canvas(), 2, 30, U"\u03A9\u0416", {255, 255, 255});
    EXPECT_NE(greek.pixels, blank.pixels);
    EXPECT_GT(noto.measure(U"\u03A9\u0416"), 0);
}

// A character shows when the face has a glyph with ink for it.
TEST(HdText, ShowsWhatTheFaceDraws) {
    HdText noto;
    EXPECT_FALSE(noto.shows(U'a')) << "no font yet";
    ASSERT_TRUE(noto.load_bytes(shipped_font(enhance::kNotoFont), 1));
    for (const char32_t c : {U'a', U'\u00FC', U'\u00E4', U'\u00F1', U'\u0142', U'\u03A9', U'\u0416',
                             U'\u0308', U'\u2014', U'\u2026'})
        EXPECT_TRUE(noto.shows(c)) << static_cast<unsigned>(c);
    for (const char32_t c : {U' ', U'\u00A0', U'\u200B', U'\u200D', U'\u0085', U'\u6E38', U'\u620F',
                             U'\U0001F3AE', U'\uFFFF', char32_t{0x110000}})
        EXPECT_FALSE(noto.shows(c)) << static_cast<unsigned>(c);
}

TEST(HdText, DrawBlendsCoverageIntoTheCanvas) {
    struct Case {
        std::uint8_t a;
        Rgb colour;
        std::vector<std::uint8_t> under;
        std::vector<std::uint8_t> out;
    };
    const Case cases[] = {
        {255, {10, 20, 30}, {200, 100, 50, 0}, {10, 20, 30, 255}},
        {128, {0, 0, 0}, {255, 255, 255, 255}, {127, 127, 127, 255}},
        {0, {10, 20, 30}, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> px = c.under;
        enhance::blend_pixel(px.data(), c.a, c.colour);
        EXPECT_EQ(px, c.out) << int(c.a);
    }

    HdText text;
    load_sample(text);
    Picture pic(40, 100, {1, 2, 3}, 4);
    const Picture background = pic;
    text.draw(pic.canvas(), 5, 80, "I", {10, 20, 30});
    // The bar covers units 100..200 by 0..700: columns 15..24, rows 10..79.
    const Ink ink = ink_of(pic, background);
    EXPECT_EQ(ink.left, 15);
    EXPECT_EQ(ink.right, 24);
    EXPECT_EQ(ink.top, 10);
    EXPECT_EQ(ink.bottom, 79);
    EXPECT_EQ(pic.at(20, 40), (std::vector<std::uint8_t>{10, 20, 30, 255}));
    EXPECT_EQ(pic.at(14, 40), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(HdText, ClippedDrawingWritesOnlyTheInsideAndStillAdvances) {
    // The sample font at scale 0.1 advances by whole pixels, so the pen's
    // rounding is the same wherever the text starts.
    HdText text;
    load_sample(text);
    const std::string message = "AV IHo\xC8 SxS";
    Picture big(800, 200, {20, 40, 60});  // the whole text
    text.draw(big.canvas(), 150, 100, message, {250, 200, 10});
    // The same text drawn into a window of that picture, cut by its right,
    // top and bottom edges, must give the window's pixels.
    for (const auto& [wx, wy, ww, wh] :
         {std::array<int, 4>{150, 85, 40, 12}, std::array<int, 4>{100, 70, 90, 50},
          std::array<int, 4>{130, 95, 300, 3}}) {
        Picture small(ww, wh, {20, 40, 60});
        text.draw(small.canvas(), 150 - wx, 100 - wy, message, {250, 200, 10});
        for (int y = 0; y < wh; ++y) {
            for (int x = 0; x < ww; ++x) {
                ASSERT_EQ(small.at(x, y), big.at(wx + x, wy + y))
                    << wx << "," << wy << " at " << x << "," << y;
            }
        }
    }
    // Cut by the left edge. Quirk: the pen is rounded by adding a half and
    // truncating toward zero, so left of the canvas a glyph lands one pixel
    // further right than floor rounding would put it: "I" drawn from x = -12
    // has its ink (10 columns, 10 units in) on columns -1..8.
    Picture left_cut(30, 100, {20, 40, 60});
    text.draw(left_cut.canvas(), -12, 80, "I", {250, 200, 10});
    for (int x = 0; x < 30; ++x) EXPECT_EQ(left_cut.at(x, 50)[0], x <= 8 ? 250 : 20) << x;
    // Wholly outside, and at the far ends of the coordinate range: nothing.
    Picture pic(16, 16, {5, 5, 5});
    const Picture before = pic;
    for (const auto& [x, y] : {std::pair{-1000, 8}, std::pair{40, 8}, std::pair{0, -100}, std::pair{0, 400},
                               std::pair{2147483000, 8}, std::pair{-2147483000, 2147483000}}) {
        text.draw(pic.canvas(), x, y, message, {255, 0, 0});
    }
    EXPECT_EQ(pic.pixels, before.pixels);
}

TEST(HdText, ACanvasWithoutItsPixelsTakesNothing) {
    HdText text;
    load_sample(text);
    std::vector<std::uint8_t> short_buffer(10 * 10 * 4 - 1, 0);
    text.draw(enhance::Canvas{&short_buffer, 10, 10}, 0, 9, "I", {255, 255, 255});
    text.draw(enhance::Canvas{nullptr, 10, 10}, 0, 9, "I", {255, 255, 255});
    EXPECT_TRUE(std::all_of(short_buffer.begin(), short_buffer.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(HdText, SpacesAndCompositeGlyphs) {
    HdText text;
    load_sample(text);
    EXPECT_TRUE(text.glyph(' ').bitmap.empty());
    Picture pic(100, 100);
    const Picture background = pic;
    text.draw(pic.canvas(), 0, 90, "   ", {255, 255, 255});
    EXPECT_EQ(pic.pixels, background.pixels);

    // 'H' is two 'I' bars, the second 300 units to the right: ink in columns
    // 10..19 and 40..49 and none between.
    text.draw(pic.canvas(), 0, 90, "H", {255, 255, 255});
    EXPECT_EQ(pic.at(15, 50)[0], 255);
    EXPECT_EQ(pic.at(45, 50)[0], 255);
    EXPECT_EQ(pic.at(30, 50)[0], 0);
    // The curved 'o' rasterises inside its 50..550 by 0..500 box.
    Picture round(80, 80);
    text.draw(round.canvas(), 0, 70, "o", {255, 255, 255});
    const Ink ink = ink_of(round, Picture(80, 80));
    EXPECT_GE(ink.left, 5);
    EXPECT_LE(ink.right, 54);
    EXPECT_GE(ink.top, 20);
    EXPECT_EQ(ink.bottom, 69);
    EXPECT_EQ(round.at(30, 45)[0], 255);
}

TEST(HdText, TheCacheEmptiesWholeAtItsLimit) {
    HdText text;
    load_sample(text);
    text.set_px(8);
    for (int cp = 0; cp < static_cast<int>(HdText::kCacheLimit); ++cp) text.glyph(cp);
    EXPECT_EQ(text.cached_glyphs(), HdText::kCacheLimit);
    text.glyph(0);  // a hit changes nothing
    EXPECT_EQ(text.cached_glyphs(), HdText::kCacheLimit);
    text.glyph(70000);
    EXPECT_EQ(text.cached_glyphs(), 1U);
    // Another size is another entry of the same code point.
    text.set_px(9);
    text.glyph(70000);
    EXPECT_EQ(text.cached_glyphs(), 2U);
}

TEST(HdText, BannerColoursEachPixelByTheShader) {
    HdText text;
    load_sample(text);
    const BannerShader shader("caveman", 0.7F);
    Picture pic(60, 100, {0, 0, 0});
    text.draw_banner(pic.canvas(), 5, 80, "I", shader);
    // Fully covered pixels take the shader's colour exactly; u runs across the
    // measured width (30), v down one cap height (70) above the baseline.
    for (const auto& [x, y] : {std::pair{15, 10}, std::pair{20, 45}, std::pair{24, 79}}) {
        const float u = static_cast<float>(x - 5) / 30.0F;
        const float v = static_cast<float>(y - 10) / 70.0F;
        const Rgb want = shader.colour(u, v, shader.column_offset(u));
        EXPECT_EQ(pic.at(x, y), (std::vector<std::uint8_t>{want.r, want.g, want.b, 255})) << x << "," << y;
    }
    // No canvas columns, no text: nothing drawn, nothing read.
    text.draw_banner(enhance::Canvas{&pic.pixels, 0, 100}, 5, 80, "I", shader);
    Picture blank(60, 100);
    text.draw_banner(blank.canvas(), 5, 80, "", shader);
    EXPECT_EQ(blank.pixels, Picture(60, 100).pixels);
}

TEST(HdText, FontsAreFoundInTheirOrder) {
    TempDir dir;
    const std::string base = (dir / "bin").string();
    const auto font_a = ttf_file(sample_ttf_font(700));  // ref_cap 70
    const auto font_b = ttf_file(sample_ttf_font(500));  // ref_cap 50
    const auto font_c = ttf_file(sample_ttf_font(600));  // ref_cap 60
    write_file(dir / "bin" / "fonts" / "Face.ttf", font_a);
    write_file(dir / "assets" / "fonts" / "Face.ttf", font_b);
    write_file(dir / "forced.ttf", font_c);

    auto loaded_cap = [&](std::string_view file, const std::string* forced = nullptr) {
        HdText text;
        return text.load(base, 1, file, forced != nullptr ? forced->c_str() : nullptr) ? text.ref_cap()
                                                                                       : -1.0F;
    };
    {
        EXPECT_EQ(loaded_cap("Face.ttf"), 70.0F);
        EXPECT_EQ(loaded_cap("Other.ttf"), -1.0F);
    }
    {
        const std::string forced = (dir / "forced.ttf").string();
        EXPECT_EQ(loaded_cap("Face.ttf", &forced), 60.0F);
    }
    {
        // A forced path that does not open: the search goes on with the folders.
        const std::string missing = (dir / "missing.ttf").string();
        EXPECT_EQ(loaded_cap("Face.ttf", &missing), 70.0F);
        // An empty file in the first folder is passed over...
        write_file(dir / "bin" / "fonts" / "Face.ttf", {});
        EXPECT_EQ(loaded_cap("Face.ttf", &missing), 50.0F);
        // ...a non-empty corrupt one ends the search.
        write_file(dir / "bin" / "fonts" / "Face.ttf", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
        EXPECT_EQ(loaded_cap("Face.ttf", &missing), -1.0F);
    }

    EXPECT_EQ(enhance::font_candidates("/opt/q", "F.ttf", nullptr),
              (std::vector<std::string>{"/opt/q/fonts/F.ttf", "/opt/q/../assets/fonts/F.ttf",
                                        "assets/fonts/F.ttf"}));
    EXPECT_EQ(enhance::hd_font_file("noto"), "NotoSans-Regular.ttf");
    EXPECT_EQ(enhance::hd_font_file("freckle"), "FreckleFace-Regular.ttf");
    EXPECT_EQ(enhance::hd_font_file(""), "FreckleFace-Regular.ttf");
}

TEST(HdText, TheShippedFontsAreFoundFromTheSourceTree) {
    const std::string base = (std::filesystem::path(QUORLIX_SOURCE_DIR) / "enhance").string();
    for (const std::string_view face : {enhance::kFreckleFont, enhance::kNotoFont}) {
        HdText text;
        EXPECT_TRUE(text.load(base, 2, face, nullptr)) << face;
    }
    EXPECT_EQ(enhance::font_missing_message("F.ttf", "/opt/q"),
              "hd-text: font \"F.ttf\" not found - vector text/HUD disabled for this run.\n"
              "         Searched: /opt/q/fonts/, $QUORLIX_FONT, and the source-tree fallbacks.\n"
              "         The font ships in the release's \"fonts\" folder next to the executable;\n"
              "         restore it, or download the face from Google Fonts (OFL-licensed)\n"
              "         and place it at fonts/F.ttf.\n");
}

// A reload that fails keeps the font that was loaded, whole and drawing.
TEST(HdText, AFailedReloadKeepsThePreviousFont) {
    HdText text;
    ASSERT_TRUE(text.load_bytes(shipped_font(enhance::kNotoFont), 2));
    auto draw_sample = [&text] {
        Picture pic(200, 60, {30, 30, 30});
        text.draw(pic.canvas(), 4, 40, "Lives 03 AV", {235, 235, 235});
        text.draw_banner(pic.canvas(), 4, 56, "GET READY!", BannerShader("gold", 0.3F));
        return pic.pixels;
    };
    const auto before = draw_sample();
    const int px = text.px();
    const float scale = text.scale();

    const auto freckle = shipped_font(enhance::kFreckleFont);
    auto past_end = freckle;
    const std::size_t glyf = ttf_table_entry(past_end, "glyf");
    const auto size = static_cast<std::uint32_t>(past_end.size() + 16);
    for (int i = 0; i < 4; ++i) past_end[glyf + 8 + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    const std::vector<std::uint8_t> truncated(freckle.begin(), freckle.begin() + freckle.size() / 2);

    for (const auto& bad : {truncated, past_end}) {
        EXPECT_FALSE(text.load_bytes(bad, 3));
        EXPECT_TRUE(text.loaded());
        EXPECT_EQ(text.px(), px);
        EXPECT_EQ(text.scale(), scale);
        EXPECT_EQ(draw_sample(), before);
    }

    // The same through the file search.
    TempDir dir;
    write_file(dir / "bad.ttf", past_end);
    const std::string bad = (dir / "bad.ttf").string();
    EXPECT_FALSE(text.load(dir.path().string(), 3, "FreckleFace-Regular.ttf", bad.c_str()));
    EXPECT_EQ(draw_sample(), before);
}

}  // namespace
}  // namespace quorlix::test
