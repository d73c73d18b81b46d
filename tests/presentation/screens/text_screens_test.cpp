#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "enhance/hd_text.h"
#include "prepare/game_files.h"
#include "presentation/render/level_surface.h"
#include "presentation/render/screen_presenter.h"
#include "presentation/screens/loading_screen.h"
#include "presentation/screens/text_screen.h"
#include "presentation/ui/menu_draw.h"
#include "tests/presentation/screens/screen_test_support.h"
#include "tests/support/fixture_art.h"
#include "tests/support/mat_writer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

using screens_test::Recorder;

// The sprites are built once and kept for the whole run. Pages receive the address of this vector,
// so it has to outlive each page made from it.
const std::vector<formats::Sprite>& glyphs() {
    static const std::vector<formats::Sprite> g =
        formats::load_mat_sprites(test::mat_font_sheet(test::font_glyphs()), "CHARSET1.MAT");
    return g;
}

// Only entry 15 differs from the dull filler. A screen drawn with a different entry would
// therefore not match loading_picture, which uses the colour of entry 15 directly.
std::vector<formats::Rgb> palette16() {
    std::vector<formats::Rgb> p(16, formats::Rgb{9, 9, 9});
    p[15] = {250, 240, 230};
    return p;
}

// The path starts at the source directory given at build time, so the tests find the font whatever
// directory they are run from.
std::vector<std::uint8_t> shipped_font() {
    return prepare::slurp_file(std::filesystem::path(QUORLIX_SOURCE_DIR) /
                               "assets/fonts/FreckleFace-Regular.ttf");
}

// The loading screen as it must look: "Please Wait" from x 116 on row 96,
// the level line centred on 8-pixel glyphs on row 112.
FrameBuffer loading_picture(const std::string& second, int second_x) {
    // Both x values come from centring on 320 pixels. "Please Wait" has 11 glyphs, 88 pixels wide,
    // and (320 - 88) / 2 = 116. "while loading Level 3" has 21 glyphs, 168 pixels wide, and (320 -
    // 168) / 2 = 76, which is the second_x the caller passes.
    FrameBuffer f = screens_test::solid(320, 200, 0, 0, 0);
    draw_glyph_text(f, glyphs(), "Please Wait", 116, 96, {250, 240, 230});
    draw_glyph_text(f, glyphs(), second, second_x, 112, {250, 240, 230});
    return f;
}

// The 47 frames split into 19 for the fade in (0 to 18), 9 held (19 to 27) and 19 for the fade out
// (28 to 46). Each fade includes both its end points, so frame 18 is already the full picture and
// frame 46 is fully black.
TEST(LoadingScreen, ClassicFadesInHoldsNineFramesAndFadesOut) {
    screens_test::start_sdl_events();
    Recorder rec;
    // std::ref matters here: a PresentFn built from the recorder itself would hold a copy, and the
    // frames would never reach rec.
    const PresentFn present = std::ref(rec);
    const auto palette = palette16();
    // The page is given addresses of the palette and the callback, so both are named locals that
    // live until the screen has been shown.
    const TextPage page = make_text_page(&glyphs(), &palette, &present, TextScreenHd{});
    EXPECT_FALSE(page.hd());
    EXPECT_TRUE(show_loading_screen(3, page));
    ASSERT_EQ(rec.frames.size(), 47U);
    EXPECT_EQ(loading_line(3), "while loading Level 3");
    const FrameBuffer expected = loading_picture("while loading Level 3", 76);
    EXPECT_TRUE(screens_test::all_black(rec.frames[0]));
    EXPECT_EQ(rec.frames[18].pixels, expected.pixels);
    for (int k = 19; k < 28; ++k) EXPECT_EQ(rec.frames[static_cast<std::size_t>(k)].pixels, expected.pixels);
    // Frame 37 is nine frames into the fade out, about half way, so the text must already be
    // darker than in the held picture.
    EXPECT_NE(rec.frames[37].pixels, expected.pixels);  // the text fades out with the screen
    EXPECT_TRUE(screens_test::all_black(rec.frames[46]));
}

// A false result from the present callback has to end the screen at once and become the screen's
// own result.
TEST(LoadingScreen, StopsAtTheFirstFalsePresent) {
    screens_test::start_sdl_events();
    Recorder rec;
    // The count starts at 0, so 19 is the twentieth present and the first held frame. The refused
    // frame has been recorded by then, which is why 20 frames are expected and not 19.
    rec.result = [](int n) { return n != 19; };
    const PresentFn present = std::ref(rec);
    const auto palette = palette16();
    EXPECT_FALSE(show_loading_screen(1, make_text_page(&glyphs(), &palette, &present, TextScreenHd{})));
    EXPECT_EQ(rec.frames.size(), 20U);
    // A short palette draws the text black: nothing shows.
    Recorder dark;
    const PresentFn dark_present = std::ref(dark);
    // Four entries leave no entry 15 to take the text colour from. They are bright on purpose: if
    // the text fell back to one of them, it would show up against the black.
    const std::vector<formats::Rgb> short_palette(4, formats::Rgb{200, 200, 200});
    EXPECT_TRUE(
        show_loading_screen(1, make_text_page(&glyphs(), &short_palette, &dark_present, TextScreenHd{})));
    for (const auto& f : dark.frames) EXPECT_TRUE(screens_test::all_black(f));
}

// With HD hooks the page sends a picture and a list of text rows to hooks.present, not a finished
// 320x200 frame. The rows must arrive unchanged on each frame, since only the background takes
// part in the fade.
TEST(LoadingScreen, EnhancedFadesOnlyTheBackgroundUnderFullColourRows) {
    enhance::HdText text;
    ASSERT_TRUE(text.load_bytes(shipped_font(), 2));
    // The hook receives references, so each call stores its own copies to be compared after the
    // screen has ended.
    struct Call {
        std::vector<std::uint8_t> picture;
        int width;
        int height;
        std::vector<HdTextRow> rows;
    };
    std::vector<Call> calls;
    TextScreenHd hooks;
    hooks.text = &text;
    hooks.scale = 2;
    // Doubling both sides gives four times the bytes: 320 x 200 x 4 = 256000 becomes 1024000,
    // which is 640 x 400 x 4. Every fourth byte from index 3 is alpha and is set opaque.
    hooks.upscale = [](const std::vector<std::uint8_t>& picture) {
        std::vector<std::uint8_t> big(picture.size() * 4, 0);
        for (std::size_t i = 3; i < big.size(); i += 4) big[i] = 255;
        return big;
    };
    hooks.present = [&](const std::vector<std::uint8_t>& p, int w, int h,
                        const std::vector<HdTextRow>& rows) {
        calls.push_back({p, w, h, rows});
        return true;
    };
    // The palette and the classic callback are null because this path uses the hooks instead. The
    // glyphs are still passed in.
    const TextPage page = make_text_page(&glyphs(), nullptr, nullptr, hooks);
    ASSERT_TRUE(page.hd());
    EXPECT_TRUE(show_loading_screen(5, page));
    // The frame count equals the classic screen's, so both variants last equally long.
    ASSERT_EQ(calls.size(), 47U);
    const std::vector<HdTextRow> rows = {{96, "Please Wait", HdTextRow::centred},
                                         {112, "while loading Level 5", HdTextRow::centred}};
    for (const Call& c : calls) {
        EXPECT_EQ(c.rows, rows);
        EXPECT_EQ(c.width, 640);
        EXPECT_EQ(c.height, 400);
        EXPECT_TRUE(c.picture.empty());  // black, shown without an upload
    }
    // Without a loaded font the page falls back to the glyphs.
    enhance::HdText none;
    // The pointer is not null here, but its font was never loaded. The choice of the HD path
    // therefore depends on a usable font and not just on text being set.
    hooks.text = &none;
    EXPECT_FALSE(make_text_page(&glyphs(), nullptr, nullptr, hooks).hd());
}

// text_screen names the dump folder and tag on the presenter, runs the body with the hooks and
// passes on the body's result. The checks on the presenter sit inside the body because the folder
// is only set while it runs.
TEST(TextScreen, NamesTheDumpsWhileTheBodyRunsAndGivesClassicHooksWithoutHd) {
    ScreenPresenter presenter;
    TextScreenDeps deps;
    bool ran = false;
    const OptionalText folder = "/dumps";
    const bool result =
        text_screen(presenter, deps, false, folder, "loading", [&](const TextScreenHd& hooks) {
            ran = true;
            EXPECT_EQ(hooks.text, nullptr);
            EXPECT_EQ(hooks.scale, 1);
            EXPECT_FALSE(hooks.present);
            EXPECT_FALSE(hooks.upscale);
            EXPECT_STREQ(presenter.capture_folder, "/dumps");
            EXPECT_STREQ(presenter.capture_tag, "loading");
            EXPECT_EQ(presenter.capture_count, 0);
            // False is returned so that the result check below can tell a passed-on value from a
            // fixed true.
            return false;
        });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(result);
    // The folder is null again once the body has returned, so later frames on the same presenter
    // are not tied to this screen's dump.
    EXPECT_EQ(presenter.capture_folder, nullptr);
}

// A hidden window with a software renderer on the dummy video driver.
struct Screen {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    RenderServices services;
    std::string profile = "retro";

    // The renderer is only created when the window exists. A failure of either one leaves renderer
    // null, so the tests need a single check.
    Screen(int width, int height) {
        screens_test::start_sdl_events();
        window = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        if (window != nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    // The renderer is destroyed before the window it belongs to, and each is skipped if it was
    // never created.
    ~Screen() {
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
    }
};

// The dump limit ends the screen here: eight pictures are written out of the 47 frames a full run
// shows, and the result is false although nothing asked to quit.
TEST(TextScreen, TheLoadingDumpWritesEightFramesAndEndsTheScreen) {
    if (!test::have_tool("pngtopnm")) GTEST_SKIP() << "netpbm is not installed";
    test::TempDir dir;
    test::TempDir scratch;
    // Set before read_dev_switches() is called, both for the surface and for the text_screen call
    // below, because the dump folder is taken from there.
    const test::ScopedEnv dump("QUORLIX_DUMP_LOADING", dir.path().string());
    Screen screen(320, 200);
    ASSERT_NE(screen.renderer, nullptr) << SDL_GetError();
    // Declared after the screen so that it is destroyed first, while the renderer and window it
    // was given still exist.
    LevelSurface surface(screen.services, screen.window, screen.renderer, false, 1, "", screen.profile,
                         LogicalDims{}, presentation::read_dev_switches());
    ScreenPresenter presenter;
    presenter.surface = &surface;
    presenter.unthrottled = true;
    // Each frame is uploaded and drawn, but only put on the window when now is set.
    presenter.present = [&](const FrameBuffer& frame, bool now) {
        surface.upload(frame.pixels, 320, LevelSurface::Res::native);
        show_texture(screen.services.sharp, screen.renderer, surface.texture, nullptr);
        if (now) SDL_RenderPresent(screen.renderer);
    };
    // The callback comes from the same presenter that text_screen sets the dump folder on. That
    // shared object is how frames shown by the loading screen end up in the folder.
    const PresentFn present = presenter.fn();
    const auto palette = palette16();
    const bool shown =
        text_screen(presenter, screens_test::unthrottled_deps(surface, 55), false,
                    read_dev_switches().play.dump_loading, "loading", [&](const TextScreenHd& hooks) {
                        return show_loading_screen(3, make_text_page(&glyphs(), &palette, &present, hooks));
                    });
    EXPECT_FALSE(shown);
    for (int k = 0; k < 8; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "loading_%03d.png", k);
        const auto back = screens_test::read_netpbm(dir / name, scratch.path());
        EXPECT_EQ(back.width, 320) << name;
        EXPECT_EQ(back.height, 200) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "loading_008.png"));
}

TEST(TextScreen, TheEnhancedHooksDrawTheRowsAtOutputSizeOverTheBackground) {
    if (!test::have_tool("pngtopnm")) GTEST_SKIP() << "netpbm is not installed";
    test::TempDir dir;
    test::TempDir scratch;
    const test::ScopedEnv dump("QUORLIX_DUMP_TALLY", dir.path().string());
    Screen screen(640, 400);
    ASSERT_NE(screen.renderer, nullptr) << SDL_GetError();
    LevelSurface surface(screen.services, screen.window, screen.renderer, true, 2, "", screen.profile,
                         LogicalDims{}, presentation::read_dev_switches());
    // The font goes into the surface's own text object, since the hooks are built from deps that
    // refer to this surface.
    ASSERT_TRUE(surface.text.load_bytes(shipped_font(), 2));
    const TextScreenDeps deps = screens_test::unthrottled_deps(surface, 55);
    const TextScreenHd hooks = make_text_screen_hd(deps, read_dev_switches().play.dump_tally, "tally");
    ASSERT_TRUE(hooks.present && hooks.upscale);
    // An opaque black picture at the native 320x200 size, so any bright pixel in the dump must
    // come from the text.
    std::vector<std::uint8_t> black(320 * 200 * 4, 0);
    for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    const std::vector<std::uint8_t> background = hooks.upscale(black);
    ASSERT_EQ(background.size(), 640U * 400U * 4U);
    // Row positions are in 320x200 units, so y 100 lands at 200 in the output. The probe row sits
    // at y 0, where any ink it left would show up near the top of the dump.
    const std::vector<HdTextRow> rows = {{100, "COMPLETED!", HdTextRow::centred},
                                         {0, "88888888", HdTextRow::probe}};
    int shown = 0;
    while (hooks.present(background, 640, 400, rows)) ++shown;
    EXPECT_EQ(shown, 7);  // the eighth dump ends the screen
    const auto back = screens_test::read_netpbm(dir / "tally_000.png", scratch.path());
    ASSERT_EQ(back.width, 640);
    ASSERT_EQ(back.height, 400);
    // The text's ink lies on the rows around y 200 and nowhere near the top.
    int ink_top = 400;
    int ink_bottom = -1;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Three bytes per pixel, of which only red is tested. The threshold passes over the
            // dim pixels at the edges of the letters.
            if (back.rgb[(static_cast<std::size_t>(y) * 640 + x) * 3] > 128) {
                ink_top = std::min(ink_top, y);
                ink_bottom = std::max(ink_bottom, y);
            }
        }
    }
    EXPECT_GT(ink_top, 170);
    EXPECT_LE(ink_bottom, 203);
}

// The key lets a frame tell whether its rows are those of the frame before, so any difference that
// alters the drawing has to change it.
TEST(TextScreen, TheRowsKeyChangesWithEveryRowAndNeverIsZero) {
    const std::vector<HdTextRow> base = {{96, "Please Wait", HdTextRow::centred},
                                         {112, "while loading Level 5", HdTextRow::centred}};
    std::vector<std::vector<HdTextRow>> changed(6, base);
    changed[0][0].y = 97;
    changed[1][1].text = "while loading Level 6";
    changed[2][1].style = HdTextRow::value;
    changed[3].pop_back();
    changed[4].push_back({0, "", HdTextRow::probe});  // a probe moves the value column
    changed[5] = {base[1], base[0]};
    const std::uint64_t key = text_rows_key(base);
    // A copy at another address gives the same key, so the key depends on the contents and not on
    // where the list is stored.
    EXPECT_EQ(text_rows_key(std::vector<HdTextRow>(base)), key);
    EXPECT_NE(key, 0U);
    EXPECT_NE(text_rows_key({}), 0U);
    // A set also catches two changed lists sharing a key with each other, not only with the base:
    // six changes plus the base must leave seven entries.
    std::set<std::uint64_t> keys = {key};
    for (const std::vector<HdTextRow>& rows : changed) keys.insert(text_rows_key(rows));
    EXPECT_EQ(keys.size(), changed.size() + 1);
    // Text split differently between rows is other text.
    EXPECT_NE(text_rows_key({{0, "ab", 0}, {0, "c", 0}}), text_rows_key({{0, "a", 0}, {0, "bc", 0}}));
}

// A frame with the rows of the frame before shows the overlay drawn then, and
// what reaches the output is what a redraw gives: rows A, A, B, A are dumped
// and the two later A frames equal the first, with one overlay reused.
TEST(TextScreen, RepeatedRowsShowTheSameOverlayAgain) {
    if (!test::have_tool("pngtopnm")) GTEST_SKIP() << "netpbm is not installed";
    test::TempDir dir;
    test::TempDir scratch;
    const test::ScopedEnv dump("QUORLIX_DUMP_TALLY", dir.path().string());
    Screen screen(640, 400);
    ASSERT_NE(screen.renderer, nullptr) << SDL_GetError();
    LevelSurface surface(screen.services, screen.window, screen.renderer, true, 2, "", screen.profile,
                         LogicalDims{}, presentation::read_dev_switches());
    ASSERT_TRUE(surface.text.load_bytes(shipped_font(), 2));
    // The overlay reports through these pointers, and skipped counts the frames that reused the
    // overlay already drawn.
    std::uint64_t skipped = 0;
    double ms = 0.0;
    surface.overlay.skipped = &skipped;
    surface.overlay.scan_ms = &ms;
    surface.overlay.timing = true;
    const TextScreenDeps deps = screens_test::unthrottled_deps(surface, 55);
    const TextScreenHd hooks = make_text_screen_hd(deps, read_dev_switches().play.dump_tally, "tally");
    std::vector<std::uint8_t> black(320 * 200 * 4, 0);
    for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    const std::vector<std::uint8_t> background = hooks.upscale(black);
    // The two lists differ in both text and height, so a stale overlay would be plain to see in
    // the dump.
    const std::vector<HdTextRow> a = {{60, "FIRST", HdTextRow::centred}};
    const std::vector<HdTextRow> b = {{150, "SECOND", HdTextRow::centred}};
    // Four frames stay below the eight at which a dump ends the screen, so each present must
    // return true.
    for (const auto* rows : {&a, &a, &b, &a}) ASSERT_TRUE(hooks.present(background, 640, 400, *rows));
    // Only the second A counts as reused. The last A follows B, and just the overlay of the frame
    // before is kept, so it is drawn afresh.
    EXPECT_EQ(skipped, 1U);
    std::vector<screens_test::Netpbm> frames;
    for (int i = 0; i < 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "tally_%03d.png", i);
        frames.push_back(screens_test::read_netpbm(dir / name, scratch.path()));
        ASSERT_EQ(frames.back().width, 640) << name;
    }
    EXPECT_EQ(frames[1].rgb, frames[0].rgb);
    EXPECT_NE(frames[2].rgb, frames[0].rgb);
    // The redrawn A must match the first one exactly, which also shows that nothing of B stays
    // behind in the overlay.
    EXPECT_EQ(frames[3].rgb, frames[0].rgb);
}

}  // namespace
}  // namespace quorlix::presentation
