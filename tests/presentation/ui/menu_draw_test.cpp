// Menu and dialog drawing: the layout numbers, the colours of the value
// cells, the cursor choices, and whole screens compared with checked-in
// pictures in the classic look (the synthetic folder's 8x8 font) and the
// Enhanced look (the shipped font at scale 2).
#include "presentation/ui/menu_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enhance/upscale.h"
#include "formats/pc1.h"
#include "presentation/render/glyph.h"
#include "presentation/ui/confirm_draw.h"
#include "tests/enhance/text_fixtures.h"
#include "tests/presentation/ui/menu_harness.h"
#include "tests/support/byte_copy.h"
#include "tests/support/fixture_game.h"
#include "tests/support/png_io.h"

namespace quorlix::presentation {
namespace {

using test::MapBindings;

// What the menus draw with in a level of the synthetic folder.
struct Art {
    std::vector<formats::Sprite> glyphs;
    std::vector<formats::Sprite> objects;
    formats::Pc1Image background;
};

// The synthetic folder is built and decoded on the first call, and the tests then share the one
// constant copy. The three files are dereferenced straight from the lookup, so the folder has to
// contain them.
const Art& art() {
    static const Art a = [] {
        const quorlix::test::FixtureGame game =
            quorlix::test::build_fixture_game(quorlix::test::fixture_world());
        Art out;
        out.glyphs = formats::load_mat_sprites(game.find("CHARSET1.MAT")->plain, "CHARSET1.MAT");
        out.objects = formats::load_mat_sprites(game.find("L1SPR.MAT")->plain, "L1SPR.MAT");
        out.background = formats::parse_pc1(game.find("FOND1.PC1")->plain);
        return out;
    }();
    return a;
}

// The level's picture as a paused frame.
FrameBuffer paused_frame() {
    const formats::Pc1Image& pic = art().background;
    FrameBuffer frame = make_frame(320, 200);
    // The picture holds palette indices. Both lookups use at(), so a picture shorter than 64000
    // pixels or an index past the palette throws instead of reading beyond the data.
    for (std::size_t i = 0; i < 320U * 200U; ++i) {
        const formats::Rgb c = pic.palette.at(pic.pixels.at(i));
        frame.pixels[i * 4] = c.r;
        frame.pixels[i * 4 + 1] = c.g;
        frame.pixels[i * 4 + 2] = c.b;
        frame.pixels[i * 4 + 3] = 255;
    }
    return frame;
}

FrameBuffer flat_frame(int w, int h, Rgb c) {
    FrameBuffer frame = make_frame(w, h);
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
        frame.pixels[i] = c.r;
        frame.pixels[i + 1] = c.g;
        frame.pixels[i + 2] = c.b;
        frame.pixels[i + 3] = 255;
    }
    return frame;
}

// Alpha is left out, so comparisons made through this function see colour alone. The coordinates
// are not checked and must lie inside the frame.
Rgb pixel(const FrameBuffer& f, int x, int y) {
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) + static_cast<std::size_t>(x)) * 4;
    return {f.pixels[i], f.pixels[i + 1], f.pixels[i + 2]};
}

// Mixes in integers and drops the fraction. The tests compare for equality, so the rounding has to
// agree with the drawing code: from 40 towards 255 at 60 gives (40 * 195 + 255 * 60) / 255 = 90.
Rgb blended(Rgb old, Rgb c, int a) {
    const auto mix = [a](int o, int n) { return static_cast<std::uint8_t>((o * (255 - a) + n * a) / 255); };
    return {mix(old.r, c.r), mix(old.g, c.g), mix(old.b, c.b)};
}

quorlix::test::RgbaImage image_of(const FrameBuffer& f) {
    return {f.width, f.height, f.pixels};
}

// The comparison answers with a text that is empty on a match, so a failure prints that text
// together with the picture's name.
void expect_golden(const FrameBuffer& f, const std::string& name) {
    EXPECT_EQ(
        quorlix::test::compare_with_golden(quorlix::test::golden_path("presentation/ui", name), image_of(f)),
        "")
        << name;
}

// A menu owner over the built-in tree with the default controls.
struct Screens : ::testing::Test {
    // GoogleTest builds a new fixture for each test, so this runs before the body of every test
    // that uses it.
    Screens() { test::start_sdl_events(); }
};

TEST(MenuLayoutNumbers, FivePlainItems) {
    MenuModel model = built_in_menu_model();
    MapBindings b;
    b.values["menu.start_level"] = "1";
    Menu menu(&model, &b);
    menu.open("main");
    const MenuLayout l = compute_menu_layout(menu, 320, 200);
    EXPECT_EQ(l.w, 212);
    // Five rows of 11 pixels on top of the 34 an empty layout has: 34 + 55 = 89. The panel is
    // centred, which gives x = (320 - 212) / 2 = 54 and y = (200 - 89) / 2 = 55, rounded down.
    EXPECT_EQ(l.h, 89);
    EXPECT_EQ(l.x, 54);
    EXPECT_EQ(l.y, 55);
    EXPECT_EQ(l.title_y, 72);
    EXPECT_EQ(l.rows_y, 88);
    EXPECT_EQ(l.label_x, 78);
    EXPECT_EQ(l.value_right, 256);
    // No second slot on this screen, so both right edges are the same.
    EXPECT_EQ(l.slot_right, 256);
    EXPECT_EQ(l.cursor_x, 61);

    // Closed: the empty layout, clamped to the picture.
    Menu closed(&model, &b);
    ::testing::internal::CaptureStderr();
    const MenuLayout c = compute_menu_layout(closed, 200, 100);
    (void)::testing::internal::GetCapturedStderr();
    // The panel's width is limited to the picture's less 8: 200 - 8 = 192.
    EXPECT_EQ(c.w, 192);
    EXPECT_EQ(c.h, 34);
}

TEST(MenuLayoutNumbers, BindingScreensMakeRoomForTheSecondSlot) {
    MenuModel model = *load_menu_model("desktop", gamepad::Gamepad{});
    MapBindings b;
    b.values = {{"pad_jump", "a"}, {"pad_attack", "x"}, {"pad_pause", "start"}, {"pad_back", "b"}};
    Menu menu(&model, &b);
    menu.open("controls_pad");
    MenuLayout l = compute_menu_layout(menu, 320, 200);
    // "Menu back" + "B - right": 8 * 18 + 50, plus 80 + 16 for the second slot.
    EXPECT_EQ(l.w, 8 * 18 + 50 + 96);
    EXPECT_EQ(l.slot_right, l.value_right - 96);
    // A comma separates the two bindings of one action; the second one fills the second slot.
    b.values["pad_back"] = "b,rightshoulder";
    l = compute_menu_layout(menu, 320, 200);
    EXPECT_EQ(l.slot_right, l.value_right - 96);  // "R1" is narrower than the minimum
    l = compute_menu_layout(menu, 200, 200);
    EXPECT_EQ(l.w, 192);
    // The limit is 7 - 8 = -1. The width is handed on negative and not raised to 0, so code that
    // uses a layout has to expect it.
    l = compute_menu_layout(menu, 7, 200);
    EXPECT_LT(l.w, 0);  // no room for a panel
}

TEST(MenuValueCells, ColoursOfBindingSlotsAndReadouts) {
    MenuModel model = *load_menu_model("desktop", gamepad::Gamepad{});
    MapBindings b;
    b.values["pad_jump"] = "a";
    Menu menu(&model, &b);
    menu.open("controls_pad");
    MenuLayout l = compute_menu_layout(menu, 320, 200);
    // Moves the choice from the first slot to the second. The rows are read after this call,
    // because the vector is a snapshot that does not follow the menu.
    menu.adjust(+1);
    std::vector<MenuRow> rows = menu.rows();
    std::vector<ValueCell> cells = value_cells(rows[0], true, l);
    ASSERT_EQ(cells.size(), 2U);
    EXPECT_EQ(cells[0].text, "A - bottom");
    EXPECT_EQ(cells[0].right, l.slot_right);
    EXPECT_EQ(cells[0].colour, kValue);
    EXPECT_EQ(cells[1].text, "---");
    EXPECT_EQ(cells[1].right, l.value_right);
    // Being chosen outranks being empty: the same "---" takes the hint colour once the choice has
    // moved back to the first slot.
    EXPECT_EQ(cells[1].colour, kChosen);
    menu.adjust(-1);
    rows = menu.rows();
    cells = value_cells(rows[0], true, l);
    EXPECT_EQ(cells[0].colour, kChosen);
    EXPECT_EQ(cells[1].colour, kHint);
    // The first slot is still the chosen one, but the row is passed as not selected, so the slot
    // shows the plain value colour.
    EXPECT_EQ(value_cells(rows[0], false, l)[0].colour, kValue);

    MenuRow readout{"Runs", "xBRZ", false, std::nullopt, -1};
    cells = value_cells(readout, false, l);
    ASSERT_EQ(cells.size(), 1U);
    EXPECT_EQ(cells[0].colour, kHint);
    MenuRow back{"Back", "x", true, std::nullopt, -1};
    EXPECT_EQ(value_cells(back, true, l)[0].colour, kHint);
    // A row without a value gives no cell at all, not a cell with empty text.
    EXPECT_TRUE(value_cells(MenuRow{"Back", std::nullopt, true, std::nullopt, -1}, true, l).empty());
}

TEST(MenuDrawing, WithoutTextOnlyTheDarkeningAndThePanelChange) {
    MenuModel model = built_in_menu_model();
    MapBindings b;
    Menu menu(&model, &b);
    menu.open("quit");
    const Rgb bg{200, 100, 50};
    FrameBuffer frame = flat_frame(320, 200, bg);
    // The first flag darkens the whole picture and the second draws the text. With the second off
    // there is no cursor either, which the loop below proves by checking every pixel.
    draw_menu(frame, menu, art().glyphs, true, false, nullptr, nullptr);
    const MenuLayout l = compute_menu_layout(menu, 320, 200);
    const Rgb dimmed = blended(bg, kDim, kDimAlpha);
    // The panel is mixed into the already darkened picture. The order matters, because mixing is
    // not commutative.
    const Rgb panel = blended(dimmed, kPanel, kPanelAlpha);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool inside = x >= l.x && x < l.x + l.w && y >= l.y && y < l.y + l.h;
            // Fatal, so a wrong colour stops at its first pixel and does not print up to 64000
            // failures.
            ASSERT_EQ(pixel(frame, x, y), inside ? panel : dimmed) << x << "," << y;
        }
    }
}

TEST(MenuDrawing, CursorSpriteBarOrNothing) {
    MenuModel model = built_in_menu_model();
    MapBindings b;
    Menu menu(&model, &b);
    menu.open("quit");
    const MenuLayout l = compute_menu_layout(menu, 320, 200);
    const int ry = l.rows_y;
    // Looks for the bar at one pixel: just right of the cursor's left edge, three rows above the
    // row's baseline.
    const auto bar_lit = [&](const FrameBuffer& f) { return pixel(f, l.cursor_x + 1, ry - 3) == kChosen; };

    FrameBuffer plain = flat_frame(320, 200, {0, 0, 0});
    draw_menu(plain, menu, art().glyphs, false, true, nullptr, nullptr);
    EXPECT_TRUE(bar_lit(plain));
    // Two pixels further right the bare panel shows again, so the bar is a narrow strip.
    EXPECT_EQ(pixel(plain, l.cursor_x + 3, ry - 3), blended({0, 0, 0}, kPanel, kPanelAlpha));

    // One colour short of the sixteen a sprite needs. The sprite passed is a real one, so the
    // palette alone is the reason for falling back to the bar, and the picture must equal the one
    // drawn without a sprite.
    std::vector<Rgb> fifteen(15, Rgb{1, 2, 3});
    FrameBuffer short_palette = flat_frame(320, 200, {0, 0, 0});
    draw_menu(short_palette, menu, art().glyphs, false, true, &art().objects.at(33), &fifteen);
    EXPECT_EQ(short_palette.pixels, plain.pixels);

    formats::Sprite dot;
    dot.width = 1;
    dot.height = 5;
    dot.planes.assign(5 * 5, 0xFF);
    std::vector<Rgb> sixteen(16, Rgb{9, 9, 9});
    FrameBuffer none = flat_frame(320, 200, {0, 0, 0});
    draw_menu(none, menu, art().glyphs, false, true, &dot, &sixteen);
    // With a sprite and a full palette the bar is not drawn in addition to the sprite.
    EXPECT_FALSE(bar_lit(none));
}

TEST(GlyphDrawing, RowsEndJustAboveTheBaselineAndClip) {
    formats::Sprite glyph = art().glyphs.at('#' - 32);
    ASSERT_EQ(glyph.height, 8);
    // Lists the rows that hold at least one pixel of the ink colour, from top to bottom. The break
    // leaves a row at its first hit, so no row is listed twice.
    const auto lit_rows = [](const FrameBuffer& f) {
        std::vector<int> rows;
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                if (pixel(f, x, y) == Rgb{10, 20, 30}) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    };
    FrameBuffer full = flat_frame(16, 16, {0, 0, 0});
    draw_glyph(full, glyph, {10, 20, 30}, 0, 8);
    FrameBuffer cut = flat_frame(16, 16, {0, 0, 0});
    // Baseline 4 puts the 8 rows of the glyph at -4 to 3, so its upper half falls off the top of
    // the frame.
    draw_glyph(cut, glyph, {10, 20, 30}, 0, 4);
    std::vector<int> full_rows = lit_rows(full);
    ASSERT_FALSE(full_rows.empty());
    EXPECT_LE(full_rows.back(), 7);
    // What should be left: a row r of the whole glyph appears at r - 4, and rows above 4 are gone.
    std::vector<int> cut_rows;
    for (int r : full_rows) {
        if (r >= 4) cut_rows.push_back(r - 4);
    }
    EXPECT_EQ(lit_rows(cut), cut_rows);
    // Row numbers alone would miss a sideways shift, so the remaining half is also compared pixel
    // by pixel.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(cut, x, y), pixel(full, x, y + 4));
    }
    FrameBuffer edge = flat_frame(12, 8, {0, 0, 0});
    // The frame is 12 wide and the glyph starts at x 8, so its first four columns remain and the
    // others are cut off on the right.
    draw_glyph(edge, glyph, {10, 20, 30}, 8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(edge, 8 + x, y), pixel(full, x, y));
    }
    draw_glyph(edge, glyph, {10, 20, 30}, -1000000000, 2000000000);  // far outside: nothing
    // The sizes promise 16 pixels while the pixel vector is empty; drawing by the sizes alone
    // would write past it.
    FrameBuffer bad;
    bad.width = 4;
    bad.height = 4;
    draw_glyph(bad, glyph, {1, 1, 1}, 0, 4);  // a frame without its pixels is left alone
    EXPECT_TRUE(bad.pixels.empty());
}

TEST(GlyphDrawing, TextAdvancesByGlyphWidthAndEightElsewhere) {
    // Two glyphs cover only the blank and "!", which gives 3 + 5 = 8. The tab lies below the first
    // glyph, and the quote and 0xC8 lie behind the last; each counts as 8, together 24.
    std::vector<formats::Sprite> glyphs(2);
    glyphs[0].width = 3;
    glyphs[1].width = 5;
    EXPECT_EQ(glyph_text_width(glyphs, " !"), 8);
    EXPECT_EQ(glyph_text_width(glyphs, "\t\"\xC8"), 24);
    EXPECT_EQ(glyph_text_width(art().glyphs, "QUIT"), 32);
}

// ---- The Enhanced look -------------------------------------------------

struct Hd {
    // The scale of 2 matches the 640x400 canvases below. A constructor cannot use the fatal ASSERT
    // form, so a font that fails to load is reported and the test goes on.
    Hd() { EXPECT_TRUE(text.load_bytes(quorlix::test::shipped_font("FreckleFace-Regular.ttf"), 2)); }
    enhance::HdText text;
};

// The classic frame with its panel, upscaled twice, under the vector text.
FrameBuffer hd_backdrop(const FrameBuffer& native) {
    // The upscaler asks for somewhere to put its statistics; they are not looked at. The sizes are
    // fixed, so the native frame has to be 320x200.
    quorlix::enhance::UpscaleStats stats;
    FrameBuffer out = make_frame(640, 400);
    out.pixels = quorlix::test::byte_copy(enhance::upscale_rgba(native.pixels, 320, 200, 2, "retro", stats));
    return out;
}

TEST(MenuVector, TitleOfTheMainScreenAndTheSizeIsPutBack) {
    Hd hd;
    MenuModel model = built_in_menu_model();
    MapBindings b;
    b.values["menu.start_level"] = "1";
    Menu menu(&model, &b);
    menu.open("main");
    FrameBuffer canvas_frame = flat_frame(640, 400, {0, 0, 0});
    // The font object is shared between drawings, so a size changed for the title and not put back
    // would alter the text drawn next.
    const int px = hd.text.px();
    draw_menu_vector(enhance::canvas_over(canvas_frame.pixels, 640, 400), hd.text, menu, 0.0F, {});
    EXPECT_EQ(hd.text.px(), px);
    // A frame of width 0 stands for the whole canvas.
    FrameBuffer whole = flat_frame(640, 400, {0, 0, 0});
    draw_menu_vector(enhance::canvas_over(whole.pixels, 640, 400), hd.text, menu, 0.0F, {0, 0, 640, 400});
    EXPECT_EQ(whole.pixels, canvas_frame.pixels);
    // Dark outline copies lie around the title.
    bool outline = false;
    // title_y is 72 for this menu in the native layout, which is 144 at twice the size, so the
    // title lies within these rows.
    for (int y = 100; y < 160 && !outline; ++y) {
        for (int x = 0; x < 640 && !outline; ++x) outline = pixel(canvas_frame, x, y) == Rgb{18, 6, 6};
    }
    EXPECT_TRUE(outline);
}

// Both canvases point at an empty vector, so a single written pixel would land outside it. The
// menu's frame has a size of its own and the second canvas has a height; neither may lead to
// drawing while the width is 0.
TEST(MenuVector, ACanvasWithoutWidthIsLeftAlone) {
    Hd hd;
    MenuModel model = built_in_menu_model();
    MapBindings b;
    Menu menu(&model, &b);
    menu.open("quit");
    std::vector<std::uint8_t> none;
    const int px = hd.text.px();
    draw_menu_vector(enhance::Canvas{&none, 0, 0}, hd.text, menu, 0.0F, {10, 10, 320, 200});
    ConfirmDialog dialog;
    dialog.ask("Exit game?", nullptr);
    draw_confirm_vector(enhance::Canvas{&none, 0, 200}, hd.text, dialog, {});
    EXPECT_EQ(hd.text.px(), px);
    EXPECT_TRUE(none.empty());
}

TEST(ConfirmDrawing, QuestionBoxPanelAndHighlight) {
    ConfirmDialog dialog;
    dialog.ask("Quit to title?", nullptr);
    const Rgb bg{40, 80, 120};
    FrameBuffer frame = flat_frame(320, 200, bg);
    draw_confirm(frame, dialog, art().glyphs, false, false);
    const Rgb panel = blended(bg, kPanel, kPanelAlpha);
    const Rgb lit = blended(panel, kChosen, 60);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // A box of 240 by 48 in the middle of the picture: (320 - 240) / 2 = 40 and (200 - 48)
            // / 2 = 76. The highlight is 80 by 12 with inclusive ends.
            const bool in_box = x >= 40 && x < 280 && y >= 76 && y < 124;
            const bool in_highlight = x >= 76 && x <= 155 && y >= 102 && y <= 113;
            ASSERT_EQ(pixel(frame, x, y), in_highlight ? lit : in_box ? panel : bg) << x << "," << y;
        }
    }
    // A new question starts with the left answer lit; cursor 0 is the right one. Its highlight
    // spans x 164 to 243, as far from the box's right edge as the other is from the left.
    dialog.cursor = 0;
    FrameBuffer right = flat_frame(320, 200, bg);
    draw_confirm(right, dialog, art().glyphs, true, false);
    // Three mixes in drawing order: the darkening, the panel, then the highlight on the panel.
    EXPECT_EQ(pixel(right, 164, 102),
              blended(blended(blended(bg, kDim, kDimAlpha), kPanel, kPanelAlpha), kChosen, 60));
    EXPECT_EQ(pixel(right, 243, 113), pixel(right, 164, 102));
    // The left answer must have lost its highlight, not only the right one gained it.
    EXPECT_NE(pixel(right, 100, 105), pixel(right, 164, 102));
}

// ---- Whole screens against checked-in pictures ---------------------------

struct Pictures : Screens {
    // Classic: the paused level frame, dimmed, with the menu and cursor.
    FrameBuffer classic(const Menu& menu, const ConfirmDialog* dialog) {
        FrameBuffer frame = paused_frame();
        draw_menu(frame, menu, art().glyphs, true, true, &art().objects.at(33), &art().background.palette);
        // The dialog darkens the picture again, so the menu behind it, its text included, ends up
        // darker than the menu on its own.
        if (dialog != nullptr) draw_confirm(frame, *dialog, art().glyphs, true, true);
        return frame;
    }
    // Enhanced at scale 2: the panels drawn without text, upscaled, then
    // the vector text over them.
    FrameBuffer enhanced(const Menu& menu, const ConfirmDialog* dialog) {
        FrameBuffer native = paused_frame();
        // Text and cursor stay off here, because whatever is in the native frame goes through the
        // upscaler, while the vector text is drawn afterwards at full size.
        draw_menu(native, menu, art().glyphs, true, false, nullptr, nullptr);
        if (dialog != nullptr) draw_confirm(native, *dialog, art().glyphs, true, false);
        FrameBuffer out = hd_backdrop(native);
        const enhance::Canvas canvas = enhance::canvas_over(out.pixels, out.width, out.height);
        // With a dialog only the dialog's text is drawn; the menu behind it shows its panel
        // without labels.
        if (dialog != nullptr) {
            draw_confirm_vector(canvas, hd.text, *dialog, {});
        } else {
            draw_menu_vector(canvas, hd.text, menu, 0.0F, {});
        }
        return out;
    }
    // Built with the fixture, so each picture test loads the font anew and no text size carries
    // over from another test.
    Hd hd;
};

TEST_F(Pictures, MainScreen) {
    test::MenuRig rig("main");
    rig.bindings.values["menu.start_level"] = "1";
    rig.run("down down");
    // Both looks are drawn from the same menu state, so a difference between the two pictures
    // comes from the drawing, not from the keys.
    expect_golden(classic(rig.menu, nullptr), "main_classic.png");
    expect_golden(enhanced(rig.menu, nullptr), "main_hd2.png");
}

TEST_F(Pictures, GamepadScreen) {
    test::MenuRig rig("controls_pad");
    rig.run("down right");  // the attack row, its empty second slot chosen
    expect_golden(classic(rig.menu, nullptr), "controls_pad_classic.png");
    expect_golden(enhanced(rig.menu, nullptr), "controls_pad_hd2.png");
}

TEST_F(Pictures, ApplyDialog) {
    // Explicit starting values: the dialog lists old and new settings, so the pictures depend on
    // them.
    GameOptions options;
    options.enhanced = true;
    options.hd_profile = "xbrz";
    options.render_scale = 4;
    test::MenuRig rig("pause", options);
    rig.run("down down down enter down enter right down left left esc");  // sound card, music volume
    rig.run("down enter down down left esc esc");                         // render scale
    // Fatal, because the pictures below make sense only if the keys really ended in the dialog; a
    // closed one would give a misleading picture difference.
    ASSERT_TRUE(rig.dialog.open);
    expect_golden(classic(rig.menu, &rig.dialog), "apply_classic.png");
    expect_golden(enhanced(rig.menu, &rig.dialog), "apply_hd2.png");
}

}  // namespace
}  // namespace quorlix::presentation

namespace quorlix::presentation {
namespace {

// ---- Every line inside its box ---------------------------------------------

// The first pixel outside [x0, x1) x [y0, y1) where the two pictures differ,
// as "x,y"; empty when none does.
std::string change_outside(const FrameBuffer& before, const FrameBuffer& after, int x0, int y0, int x1,
                           int y1) {
    // Goes row by row, so the pixel reported is the leftmost of the topmost differing row. The
    // sizes come from the second picture, so the first must be at least as large. Alpha is not
    // compared.
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
            if (pixel(before, x, y) != pixel(after, x, y)) return std::to_string(x) + "," + std::to_string(y);
        }
    }
    return "";
}

// Apply dialogs whose footer, title or a row is longer than the rows before
// them, drawn in the classic look and as vector text over frames of several
// window sizes: nothing of them lands outside the box.
TEST(ConfirmDrawing, TheBoxHoldsEveryLineInEveryLookAndSize) {
    struct Dialog {
        const char* name;
        ConfirmDialog dialog;
    };
    // Fills the dialog's fields directly instead of going through a menu, so that each case can
    // pair a row with a footer of any length.
    const auto settings = [](std::vector<StagedChange> rows, const char* footer) {
        ConfirmDialog d;
        d.open = true;
        d.title = "Apply changes?";
        d.changes = std::move(rows);
        d.footer = footer;
        return d;
    };
    // In the 8-pixel font the first footer takes 36 * 8 = 288 pixels, more than the 240 of the
    // plain question box. The two bindings of the last case have 30 + 18 = 48 characters, 384
    // pixels, which is wider than the picture, so a wider box alone cannot hold them.
    const Dialog dialogs[] = {
        {"a next-launch footer under a short row",
         settings({{"hd_profile", "Upscaler", "Off", "xBRZ"}}, "Saved - takes effect on next launch.")},
        {"the footer before Apply",
         settings({{"render_scale", "Render scale", "2", "4"}}, "Takes effect on next launch.")},
        {"a row past the widest box",
         settings({{"pad_jump", "Jump", "A/Left shoulder/Right shoulder", "B/Back/Start/Guide"}},
                  "Apply settings now.")},
    };
    Hd hd;
    const Rgb bg{40, 80, 120};
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        // Classic: the frame outside the box is only darkened.
        FrameBuffer dimmed = flat_frame(320, 200, bg);
        // The reference needs the same darkening; against the bare background every pixel outside
        // the box would count as a change.
        dim_frame(dimmed);
        FrameBuffer classic = flat_frame(320, 200, bg);
        draw_confirm(classic, d.dialog, art().glyphs, true, true);
        const ConfirmBox box = confirm_box(d.dialog, 320, 200);
        EXPECT_EQ(change_outside(dimmed, classic, box.x, box.y, box.x + box.w, box.y + box.h), "");

        // Enhanced: the game frame at a window's size inside the canvas (a
        // small window, the picture's own, and a wide one with margins).
        struct Size {
            int canvas_w;
            int canvas_h;
            MenuFrame frame;
        };
        // Scales of 1.25 and 2, then 2 again with margins: 180 + 640 + 180 = 1000. The uneven 1.25
        // brings in rounding, and the margins show whether the text follows the frame or the
        // canvas.
        for (const Size& s : {Size{400, 250, {}}, Size{640, 400, {}}, Size{1000, 400, {180, 0, 640, 400}}}) {
            SCOPED_TRACE(s.canvas_w);
            const FrameBuffer before = flat_frame(s.canvas_w, s.canvas_h, {0, 0, 0});
            FrameBuffer after = before;
            draw_confirm_vector(enhance::canvas_over(after.pixels, s.canvas_w, s.canvas_h), hd.text, d.dialog,
                                s.frame);
            // The box is in native coordinates, so its edges are mapped into the canvas through
            // the same frame the drawing was given. The canvas starts black and gets only the
            // text, so whatever differs is ink.
            const FrameRect f =
                frame_rect(enhance::canvas_over(after.pixels, s.canvas_w, s.canvas_h), s.frame);
            EXPECT_EQ(change_outside(before, after, f.map_x(box.x), f.map_y(box.y), f.map_x(box.x + box.w),
                                     f.map_y(box.y + box.h)),
                      "");
        }
    }
}

// A notice under the rows grows the panel to hold it, in both looks.
TEST(MenuDrawing, TheNoticeIsInsideThePanel) {
    Hd hd;
    MenuModel model = built_in_menu_model();
    MapBindings b;
    Menu menu(&model, &b);
    menu.open("pause");
    // Measured before the notice is set, as the height to compare with.
    const MenuLayout plain = compute_menu_layout(menu, 320, 200);
    menu.notice = {"Saved - takes effect on next launch.", false};
    const MenuLayout l = compute_menu_layout(menu, 320, 200);
    EXPECT_EQ(l.h, plain.h + 14);
    // The rows are 11 pixels apart, so seven of them take 77, and the notice's baseline lies 3
    // below that. The 14 added pixels keep it inside the panel.
    EXPECT_EQ(l.notice_y, l.rows_y + 11 * 7 + 3);
    EXPECT_LE(l.notice_y + 2, l.y + l.h);
    const Rgb bg{40, 80, 120};
    FrameBuffer dimmed = flat_frame(320, 200, bg);
    dim_frame(dimmed);
    FrameBuffer classic = flat_frame(320, 200, bg);
    draw_menu(classic, menu, art().glyphs, true, true, nullptr, nullptr);
    EXPECT_EQ(change_outside(dimmed, classic, l.x, l.y, l.x + l.w, l.y + l.h), "");
    // Drawing no notice at all would also leave the outside unchanged, so one pixel row through
    // the text must hold more than ten pixels of the notice's colour.
    int lit = 0;
    for (int x = l.x; x < l.x + l.w; ++x) lit += pixel(classic, x, l.notice_y - 2) == kNoticeDone;
    EXPECT_GT(lit, 10);
    const FrameBuffer before = flat_frame(640, 400, {0, 0, 0});
    FrameBuffer after = before;
    const enhance::Canvas canvas = enhance::canvas_over(after.pixels, 640, 400);
    draw_menu_vector(canvas, hd.text, menu, 0.0F, {});
    // The canvas is exactly twice the native picture, so doubling the layout numbers gives the
    // panel's edges.
    EXPECT_EQ(change_outside(before, after, 2 * l.x, 2 * l.y, 2 * (l.x + l.w), 2 * (l.y + l.h)), "");
    lit = 0;
    // The same row of the text at twice the size: 2 * (notice_y - 2). Only pixels of exactly the
    // notice's colour count, so softened letter edges add nothing.
    for (int x = 2 * l.x; x < 2 * (l.x + l.w); ++x) lit += pixel(after, x, 2 * l.notice_y - 4) == kNoticeDone;
    EXPECT_GT(lit, 10);
}

}  // namespace
}  // namespace quorlix::presentation
