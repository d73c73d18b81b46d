/*
 * Checks how a finished frame reaches the window: fitted, scaled, given its HUD or pause overlay,
 * saved as a screenshot and shown, on classic and HD surfaces. A rig puts a presenter over a level
 * surface on a headless window; a test changes the rig's state, link or decor, hands over a frame
 * and compares the renderer's output with an image it worked out itself. The presenter works on
 * the rig's own members, so changes made between two presents take effect. Fonts and upload
 * switches come from the environment and must be set before the rig is built.
 */
#include "presentation/render/frame_presenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "enhance/upscale.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/entity_draw.h"
#include "presentation/ui/confirm_draw.h"
#include "presentation/ui/pause_overlay.h"
#include "tests/presentation/render/presenter_fakes.h"
#include "tests/presentation/render/render_fixtures.h"
#include "tests/presentation/render/sdl_rig.h"
#include "tests/support/byte_copy.h"
#include "tests/support/png_io.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;
using test_render::FakeDecor;
using test_render::FakeWideLink;
using test_render::first_difference;
using test_render::random_frame;
using test_render::read_output;
using test_render::scaled_by;
using test_render::SdlRig;

TEST(OverlayArea, GameAreaFittedIntoTheCanvas) {
    struct Case {
        int w, h;
        LogicalDims target;
        bool wide;
        int scale, margin;
        GameArea area;
    };
    // The last row shows the rounding. The width limits the factor, 1920 / 880 = 2.18, so the 640
    // by 400 game area becomes 1396 by 872 with fractions cut off. Its left edge is the margin of
    // 60 at scale 2, 120 target pixels or 261 on the canvas, and its top is (1200 - 872) / 2 =
    // 164.
    const Case cases[] = {
        {1280, 800, {320, 200}, false, 1, 0, {0, 0, 1280, 800}},
        {1280, 1024, {320, 200}, false, 1, 0, {0, 112, 1280, 800}},  // bars above and below
        {1600, 800, {640, 400}, false, 2, 0, {160, 0, 1280, 800}},   // bars left and right
        {1280, 960, {960, 720}, false, 3, 0, {0, 0, 1280, 960}},     // 4:3
        {1000, 700, {0, 0}, false, 1, 0, {0, 0, 1000, 700}},         // stretch: the whole canvas
        {1760, 800, {880, 400}, true, 2, 60, {240, 0, 1280, 800}},   // the 320-wide centre of a wide canvas
        {1920, 1200, {880, 400}, true, 2, 60, {261, 164, 1396, 872}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fit_game_area(c.w, c.h, c.target, c.wide, c.scale, c.margin), c.area)
            << c.w << "x" << c.h << " for " << c.target.width << "x" << c.target.height;
    }
}

TEST(OverlayArea, PositionsRoundHalfUp) {
    // The arguments are origin, position, length and units: 160 of 320 units on a length of 1280
    // is 640, plus the origin 10.
    EXPECT_EQ(scale_to_area(10, 160, 1280, 320), 650);
    // 1 * 3 / 2 = 1.5 goes up to 2, while 1.25 on the next line goes down to 1.
    EXPECT_EQ(scale_to_area(0, 1, 3, 2), 2);
    EXPECT_EQ(scale_to_area(0, 1, 5, 4), 1);
    // With zero units there is nothing to divide by, and the origin comes back.
    EXPECT_EQ(scale_to_area(7, 3, 0, 0), 7);
}

// The HUD's text rows sit on baselines 10 and 21 of the area's 200 rows with
// letters `hud_text_px` high: in every shape, stretched or letterboxed,
// normal or wide, the upper row starts inside the area and ends above the
// lower one, and a text fits its game-pixel width across.
TEST(OverlayArea, HudTextRowsStayInsideTheAreaAndApartInEveryShape) {
    struct Case {
        int w, h, across;
        int px;
    };
    // The sizes are the smaller of 8 game pixels across and a twenty-fifth of the height, rounded
    // down and at least 1. For 1800 by 500 the width allows 45 and the height 20, so 20; for 500
    // by 900 the width allows 12.5 and the height 36, so 12.
    const Case cases[] = {
        {1280, 800, 320, 32},   // the game's shape
        {1800, 500, 320, 20},   // stretched wide and short
        {500, 900, 320, 12},    // stretched tall and narrow
        {1280, 960, 320, 32},   // 4:3
        {1400, 500, 560, 20},   // the widest canvas, letterboxed in a wider window
        {1800, 500, 560, 20},   // that canvas stretched over the whole window
        {2060, 1000, 412, 40},  // a canvas in its own shape
        {3, 2, 320, 1},         // at least one pixel
        {640, 400, 0, 1},       // no width to show
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " across " + std::to_string(c.across));
        const int px = hud_text_px(c.w, c.h, c.across);
        EXPECT_EQ(px, c.px);
        // The row rules cannot be asked of a canvas with fewer pixels than the 200 rows, and the
        // width rule means nothing without a width.
        if (c.h < 200 || c.across <= 0) continue;
        // At a height of 500 the baselines are 25 and 53, the latter rounded up from 52.5. Letters
        // of 20 pixels then reach from 5 to 25 in the upper row and start at 33 in the lower one.
        const int upper = scale_to_area(0, 10, c.h, 200);
        const int lower = scale_to_area(0, 21, c.h, 200);
        EXPECT_GE(upper - px, 0) << "the upper row is cut off";
        EXPECT_LT(upper, lower - px) << "the rows overlap";
        // Multiplied out to stay in whole numbers: px / 8 must not exceed w / across.
        EXPECT_LE(px * c.across, 8 * c.w) << "letters wider than their game pixels";
    }
    // In the game's own shape the size is what it always was, the width's fortieth.
    for (int w = 320; w <= 3840; w += 7) {
        // Steps of 7 reach widths that are not multiples of 8 or 40, where the height is rounded
        // before the size is taken from it and the result must still be w / 40.
        EXPECT_EQ(hud_text_px(w, w * 5 / 8, 320), w / 40) << w;
        EXPECT_EQ(hud_text_px(w * 8 / 5, w, 320), w * 8 / 5 / 40) << w;
    }
}

TEST(OverlayArea, KeyFoldsTheTargetSizeAndTheWideState) {
    // The comparisons below change one input at a time; a key that ignored one would let an
    // overlay drawn for another size or state be shown again. The last one repeats the base, so
    // the same input must give the same key.
    const std::uint64_t base = fold_overlay_key(42, {640, 400}, false);
    EXPECT_NE(base, 0U);
    EXPECT_NE(fold_overlay_key(42, {640, 401}, false), base);
    EXPECT_NE(fold_overlay_key(42, {641, 400}, false), base);
    EXPECT_NE(fold_overlay_key(42, {640, 400}, true), base);
    EXPECT_NE(fold_overlay_key(43, {640, 400}, false), base);
    EXPECT_EQ(fold_overlay_key(42, {640, 400}, false), base);
}

// Glyphs for characters 32..127: space is empty, every other one a solid 4x6 box.
std::vector<formats::Sprite> box_glyphs() {
    // The index is the character code minus 32, so the order of pushing matters. All glyphs are 4
    // wide, which makes a text of n characters 4n pixels wide.
    std::vector<formats::Sprite> glyphs;
    glyphs.push_back(test_render::sprite_of({"....", "....", "....", "....", "....", "...."}));
    for (int c = 33; c < 128; ++c) glyphs.push_back(test_render::solid_sprite(4, 6, 1));
    return glyphs;
}

// A presenter over a surface on a headless window, the level data its own.
struct PresenterRig {
    // The order of the members matters: they are destroyed from the last to the first, so the
    // presenter goes before the surface it draws on, and the surface before the window and
    // renderer.
    SdlRig rig;
    std::string profile = "native";
    std::unique_ptr<LevelSurface> surface;
    LevelRenderAssets assets;
    std::vector<formats::Sprite> glyphs = box_glyphs();
    // Comes before the cache, which is given its address.
    enhance::UpscaleStats cache_stats;
    enhance::HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    core::SystemsState state;
    FakeWideLink link;  // inactive: no widescreen
    FakeDecor decor;
    std::string pending_shot;
    // Optional because it needs the surface, which the constructor makes only when a window is
    // there. Without one both stay empty, so a test has to pass REQUIRE_RIG before it touches
    // them.
    std::optional<FramePresenter> presenter;

    PresenterRig(int width, int height, bool hd, int scale, LogicalDims logical) : rig(width, height) {
        if (!rig.ok()) return;
        // A logical size of 0 by 0 leaves the renderer working in output pixels, so the presenter
        // places the picture itself.
        if (logical.width > 0) {
            SDL_RenderSetLogicalSize(rig.renderer(), logical.width, logical.height);
            SDL_RenderSetIntegerScale(rig.renderer(), scale == 1 ? SDL_TRUE : SDL_FALSE);
        }
        testing::internal::CaptureStderr();  // a missing font is reported
        surface = std::make_unique<LevelSurface>(rig.services(), rig.window(), rig.renderer(), hd, scale,
                                                 "Missing.ttf", profile, logical,
                                                 presentation::read_dev_switches());
        // The captured text is dropped. The capture has to end here because gtest allows only one
        // for stderr at a time.
        testing::internal::GetCapturedStderr();
        assets.palette = test_render::test_palette();
        assets.fill_colour = 3;
        // 134 sprites are just enough for the level-start sign, which uses 132 and 133. Those two
        // get their own sizes and colours so that a test can tell the halves apart.
        for (int i = 0; i < 134; ++i) assets.object_sprites.push_back(test_render::solid_sprite(3, 3, 1));
        assets.object_sprites[132] = test_render::solid_sprite(6, 4, 2);
        assets.object_sprites[133] = test_render::solid_sprite(5, 5, 4);
        presenter.emplace(*surface, link, decor, cache, pending_shot);
    }

    // The view refers to the rig's members, so a later change shows in it, and hooks can compare
    // addresses.
    LevelFrameView view() const { return {state, assets, glyphs}; }
    void present(FrameBuffer& frame, bool with_hud, bool present_now) {
        presenter->present(view(), frame, with_hud, present_now);
    }
    void draw_hud(FrameBuffer& frame) { presenter->draw_hud_for(view(), frame); }
};

TEST(FramePresenter, ClassicFrameReadBackEqualsTheFrameScaledByTheWholeFactor) {
    // 960 by 600 is 3 times 320 by 200 in both directions, so no bars appear and the output can be
    // compared with a plain enlargement.
    PresenterRig p(960, 600, false, 1, {320, 200});
    REQUIRE_RIG(p.rig);
    const FrameBuffer original = random_frame(320, 200, 91);
    // The presenter may write to the frame it gets, so an untouched copy is kept for both
    // comparisons.
    FrameBuffer frame = original;
    p.present(frame, true, true);
    EXPECT_EQ(first_difference(read_output(p.rig.renderer()), scaled_by(original, 3)), "");
    EXPECT_EQ(first_difference(frame, original), "") << "the classic path uploads the frame unchanged";
}

TEST(FramePresenter, ScreenshotIsTakenBeforePresentingAndMatchesWhatIsShown) {
    PresenterRig p(640, 400, false, 1, {320, 200});
    REQUIRE_RIG(p.rig);
    const TempDir dir;
    // A path in this string asks for a shot. The presenter works on the same string, so the test
    // sees it emptied, and the next present finds nothing to write.
    std::string& pending = p.pending_shot;
    pending = (dir / "shot.png").string();
    FrameBuffer frame = random_frame(320, 200, 92);
    // With present_now false the picture is drawn but not yet shown, so the read-back below sees
    // what the shot was taken from.
    p.present(frame, true, false);
    EXPECT_TRUE(pending.empty()) << "the pending shot is emptied once taken";
    const std::optional<test::RgbaImage> shot = test::read_png(dir / "shot.png");
    ASSERT_TRUE(shot.has_value());
    const FrameBuffer shown = read_output(p.rig.renderer());
    EXPECT_EQ(first_difference(FrameBuffer{shot->width, shot->height, shot->pixels}, shown), "");
    EXPECT_EQ(first_difference(shown, scaled_by(frame, 2)), "");
    // No pending shot: nothing more is written.
    p.present(frame, true, true);
    // Counts the entries of the folder: shot.png and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(FramePresenter, HdFramesAreUpscaledOnUploadOrUploadedAtOutputSize) {
    quorlix::enhance::UpscaleStats stats;
    PresenterRig p(640, 400, true, 2, {640, 400});
    REQUIRE_RIG(p.rig);
    FrameBuffer native = random_frame(320, 200, 93, 3);
    // The expected image comes from the same upscaler with the same factor and profile, so the
    // comparison checks the upload path and not the look of the filter.
    const FrameBuffer expected{
        640, 400, test::byte_copy(enhance::upscale_rgba(native.pixels, 320, 200, 2, p.profile, stats))};
    p.present(native, true, true);
    EXPECT_EQ(first_difference(read_output(p.rig.renderer()), expected), "");
    // Already at the output size, so it must arrive as it is; enlarging it once more would change
    // it.
    FrameBuffer big = random_frame(640, 400, 94);
    const FrameBuffer copy = big;
    p.present(big, true, true);
    EXPECT_EQ(first_difference(read_output(p.rig.renderer()), copy), "");
}

TEST(FramePresenter, ClassicToastInItsColoursWithAShadow) {
    PresenterRig p(320, 200, false, 1, {320, 200});
    REQUIRE_RIG(p.rig);
    bool shown = true;
    bool ok = false;
    // Far enough ahead that the toast cannot run out while the test is drawing.
    std::uint32_t until = SDL_GetTicks() + 60000;
    // The toast is read through these pointers, so setting ok and until further down changes what
    // the next draw shows.
    p.surface->toast = {&shown, &ok, &until};
    FrameBuffer frame = make_frame(320, 200);
    p.draw_hud(frame);
    // "Save failed": 11 glyphs of width 4, so x = (320 - 44) / 2 = 138; rows 34-39.
    EXPECT_TRUE(test_render::is_colour(frame, 138, 34, {255, 85, 85}));
    EXPECT_TRUE(test_render::is_colour(frame, 181, 39, {255, 85, 85}));
    // The last letter pixel is 181,39, so this one belongs to the shadow alone.
    EXPECT_TRUE(test_render::is_colour(frame, 182, 40, {0, 0, 0})) << "shadow one right and one down";
    // The shadow begins at column 139, so below the letters column 138 stays blank.
    EXPECT_TRUE(test_render::untouched(frame, 138, 40));
    EXPECT_TRUE(test_render::untouched(frame, 137, 34));
    // The space covers columns 154 to 157. Column 154 already holds the shadow of the letter
    // before it, so 155 is the first blank one.
    EXPECT_TRUE(test_render::untouched(frame, 155, 36)) << "the space glyph draws nothing";
    // Spans end one past the last drawn place: the letters end at column 181 and the shadow at
    // 182, hence 183.
    EXPECT_EQ(test_render::drawn_columns(frame), (test_render::Span{138, 183}));
    EXPECT_EQ(test_render::drawn_rows(frame), (test_render::Span{34, 41}));

    ok = true;
    FrameBuffer saved = make_frame(320, 200);
    p.draw_hud(saved);
    // "Saved": 5 glyphs, x = 150.
    EXPECT_TRUE(test_render::is_colour(saved, 150, 34, {255, 255, 255}));
    EXPECT_TRUE(test_render::is_colour(saved, 170, 40, {0, 0, 0}));

    // The end time is exclusive: at that very tick the toast is already gone. The test leaves the
    // shown flag as it is, so the time alone hides it.
    until = SDL_GetTicks();
    FrameBuffer later = make_frame(320, 200);
    p.draw_hud(later);
    EXPECT_EQ(test_render::drawn_rows(later), test_render::Span{}) << "gone once its end has come";
}

TEST(FramePresenter, HudHookGetsTheFrameOrTheHdScratchLayer) {
    struct Seen {
        const FrameBuffer* frame = nullptr;
        // Starts as true so that the check for false below proves the hook was given the value.
        bool vector = true;
        int calls = 0;
    };
    for (const bool hd : {false, true}) {
        SCOPED_TRACE(hd ? "hd" : "classic");
        PresenterRig p(640, 400, hd, hd ? 2 : 1, {320 * (hd ? 2 : 1), 200 * (hd ? 2 : 1)});
        REQUIRE_RIG(p.rig);
        Seen seen;
        // The hook compares addresses and not contents: it has to receive the rig's own state,
        // glyphs, sprites and palette.
        p.decor.hud = [&](FrameBuffer& f, const core::SystemsState& s, const std::vector<formats::Sprite>& g,
                          const std::vector<formats::Sprite>& o, const std::vector<formats::Rgb>& pal,
                          bool vector) {
            seen.frame = &f;
            seen.vector = vector;
            ++seen.calls;
            EXPECT_EQ(&s, &p.state);
            EXPECT_EQ(&g, &p.glyphs);
            EXPECT_EQ(&o, &p.assets.object_sprites);
            EXPECT_EQ(&pal, &p.assets.palette);
        };
        p.state.intro_countdown = 0;
        FrameBuffer frame = make_frame(320 * (hd ? 2 : 1), 200 * (hd ? 2 : 1));
        p.draw_hud(frame);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_FALSE(seen.vector) << "no vector font here";
        // A classic HUD is drawn straight onto the frame, an HD one onto the presenter's own layer
        // first.
        EXPECT_EQ(seen.frame, hd ? &p.presenter->hud_layer() : &frame);
        if (hd) {
            // Byte 3 is the alpha of the first RGBA pixel.
            EXPECT_EQ(p.presenter->hud_layer().pixels[3], 255) << "the scratch layer is made opaque";
        }
    }
}

TEST(FramePresenter, LevelStartSignOnHdSurfacesWithoutVectorText) {
    PresenterRig p(640, 400, true, 2, {640, 400});
    REQUIRE_RIG(p.rig);
    const formats::Rgb left = p.assets.palette[2];
    const formats::Rgb right = p.assets.palette[4];
    struct Case {
        int countdown;
        bool drawn;
    };
    // The sign shows for countdowns from 2 to 17; 1 and 18 are the nearest values outside, which
    // pins both ends.
    for (const Case c : {Case{1, false}, Case{2, true}, Case{9, true}, Case{17, true}, Case{18, false}}) {
        SCOPED_TRACE(c.countdown);
        p.state.intro_countdown = c.countdown;
        FrameBuffer hd_frame = make_frame(640, 400);
        p.draw_hud(hd_frame);
        // Doubled game positions plus a few pixels, so that the point lies inside the doubled
        // sprite and not on its edge.
        EXPECT_EQ(test_render::is_colour(hd_frame, 2 * 128 + 3, 2 * 100 + 2, left), c.drawn);
        EXPECT_EQ(test_render::is_colour(hd_frame, 2 * 162 + 4, 2 * 97 + 4, right), c.drawn);
        // An HD surface can also be handed a 320-wide frame, on which the sign has to appear at
        // single size.
        FrameBuffer native = make_frame(320, 200);
        p.draw_hud(native);
        EXPECT_EQ(test_render::is_colour(native, 128, 100, left), c.drawn);
        EXPECT_EQ(test_render::is_colour(native, 166, 101, right), c.drawn);
        if (c.drawn) {
            // The right half starts at 162 and is 5 wide, so the span ends at 167. The gap between
            // the halves does not split it.
            EXPECT_EQ(test_render::drawn_columns(native), (test_render::Span{128, 167}));
        }
    }
    // A sprite set too short for the sign draws nothing.
    p.assets.object_sprites.resize(132);
    p.state.intro_countdown = 9;
    FrameBuffer native = make_frame(320, 200);
    p.draw_hud(native);
    EXPECT_EQ(test_render::drawn_rows(native), test_render::Span{});
}

TEST(FramePresenter, LevelStartSignNeverWithVectorText) {
    // Has to be set before the rig is made, because the surface loads its font while it is being
    // built.
    const ScopedEnv font("QUORLIX_FONT",
                         std::string(QUORLIX_SOURCE_DIR) + "/assets/fonts/NotoSans-Regular.ttf");
    PresenterRig p(640, 400, true, 2, {640, 400});
    REQUIRE_RIG(p.rig);
    ASSERT_TRUE(p.surface->has_vector_text());
    // This countdown shows the sign on a surface without a font, so the blank frame here is due to
    // the vector text alone.
    p.state.intro_countdown = 9;
    FrameBuffer frame = make_frame(640, 400);
    p.draw_hud(frame);
    EXPECT_EQ(test_render::drawn_rows(frame), test_render::Span{});
}

TEST(FramePresenter, SteadyPathUploadsOnlyWhatChangedWhileTheKeyHolds) {
    // Makes the surface compare its partial uploads with the frame and count the results. The
    // other variable is unset so that a value from the surrounding shell cannot change the
    // outcome.
    const ScopedEnv verify("QUORLIX_DIRTY_VERIFY", "1");
    const ScopedEnv dirty("QUORLIX_DIRTY", std::nullopt);
    PresenterRig p(640, 400, true, 2, {640, 400});
    REQUIRE_RIG(p.rig);
    ASSERT_TRUE(p.surface->dirty_on());
    FrameBuffer frame = random_frame(640, 400, 95, 6);
    // A record holds key, position and output rectangle: at scale 2 the position 100,80 starts the
    // rectangle at 200,160.
    std::vector<BlitRecord> log{{1, 10, 10, {20, 20, 60, 60}}, {2, 100, 80, {200, 160, 260, 220}}};
    const std::vector<BlitRecord> first_log = log;
    // There is no earlier steady frame to compare with, so the whole texture is written and the
    // partial count stays 0.
    p.presenter->present_steady(p.view(), frame, log, 7);
    EXPECT_TRUE(log.empty()) << "the caller gets the previous frame's (empty) log back";
    EXPECT_EQ(p.surface->partial, 0U);
    EXPECT_EQ(first_difference(read_output(p.rig.renderer()), frame), "");

    // The second blit moved: its old and new places change.
    const FrameBuffer moved = random_frame(640, 400, 96, 6);
    auto copy_rect = [&](const DirtyRect& r) {
        for (int y = r.y0; y < r.y1; ++y) {
            std::memcpy(&frame.pixels[(static_cast<std::size_t>(y) * 640 + r.x0) * 4],
                        &moved.pixels[(static_cast<std::size_t>(y) * 640 + r.x0) * 4],
                        static_cast<std::size_t>(r.x1 - r.x0) * 4);
        }
    };
    // The frame changes in these two rectangles only. If the upload left one of them out, the
    // read-back would still show the old pixels there.
    copy_rect({200, 160, 260, 220});
    copy_rect({300, 160, 360, 220});
    log = {{1, 10, 10, {20, 20, 60, 60}}, {2, 150, 80, {300, 160, 360, 220}}};
    p.presenter->present_steady(p.view(), frame, log, 7);
    EXPECT_EQ(log, first_log);
    EXPECT_EQ(p.surface->partial, 1U);
    EXPECT_EQ(p.surface->mismatches, 0U);
    EXPECT_EQ(first_difference(read_output(p.rig.renderer()), frame), "");

    // Another background: the whole frame.
    log = {{1, 10, 10, {20, 20, 60, 60}}};
    // The new key makes the earlier log useless for finding changes, so the partial count stays at
    // 1.
    p.presenter->present_steady(p.view(), frame, log, 8);
    EXPECT_EQ(p.surface->partial, 1U);
    // The full path wrote the texture in between: the next steady frame is whole too.
    FrameBuffer other = random_frame(640, 400, 97);
    p.present(other, true, true);
    // The same key and the same blits as the last steady frame, which alone would mean that
    // nothing changed. The texture holds the other frame by now, so trusting the log would leave
    // that one on the screen.
    log = {{1, 10, 10, {20, 20, 60, 60}}};
    p.presenter->present_steady(p.view(), frame, log, 8);
    EXPECT_EQ(p.surface->partial, 1U);
    EXPECT_EQ(p.surface->mismatches, 0U);
    // All four steady presents were compared, the whole uploads included; the plain present in
    // between does not count.
    EXPECT_EQ(p.surface->checked, 4U);
    EXPECT_EQ(first_difference(read_output(p.rig.renderer()), frame), "");
}

TEST(FramePresenter, PausedLevelAloneAndWithADialog) {
    PresenterRig p(640, 400, false, 1, {320, 200});
    REQUIRE_RIG(p.rig);
    p.assets.tile_sprites = {test_render::solid_sprite(16, 16, 5)};
    p.assets.tiles = {{0, 40, 60}, {0, 200, 120}};
    // The expected picture is built by the same drawing functions in the same order, the
    // background first and the entities over it.
    FrameBuffer frozen = make_frame(320, 200);
    RenderTarget target = target_over(frozen);
    draw_background(target, p.state, p.assets, {});
    draw_entities(target, p.state, p.assets, true);

    MenuModel model;
    // The menu is not opened, so the overlay adds nothing to the first paused frame.
    Menu menu(&model, nullptr);
    ConfirmDialog dialog;
    const TempDir dir;
    const std::string shot = (dir / "paused.png").string();
    p.presenter->present_paused(p.view(), PauseMenuOverlay(menu, dialog), &shot);
    const FrameBuffer alone = read_output(p.rig.renderer());
    EXPECT_EQ(first_difference(alone, scaled_by(frozen, 2)), "");
    const std::optional<test::RgbaImage> png = test::read_png(shot);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(first_difference(FrameBuffer{png->width, png->height, png->pixels}, alone), "");
    // The shot belongs to that one present, not to the next.
    std::filesystem::remove(shot);
    FrameBuffer again = frozen;
    p.present(again, false, true);
    EXPECT_FALSE(std::filesystem::exists(shot));

    // From here on the overlay has something to show; it is made anew for each present from the
    // same menu and dialog.
    dialog.ask("Quit to the title?", [] {});
    p.presenter->present_paused(p.view(), PauseMenuOverlay(menu, dialog), nullptr);
    FrameBuffer with_dialog = frozen;
    draw_confirm(with_dialog, dialog, p.glyphs, true, true);
    EXPECT_EQ(first_difference(read_output(p.rig.renderer()), scaled_by(with_dialog, 2)), "");
    // Guards the comparison above: a dialog that drew nothing would also pass it.
    EXPECT_NE(first_difference(with_dialog, frozen), "");
}

// A pause overlay that records what the presenter asks of it.
struct RecordingOverlay final : PausedOverlay {
    bool shows = false;
    // The drawing methods are const in the interface, so what they record has to be mutable.
    mutable int natives = 0;
    mutable int vectors = 0;
    mutable bool glyph_text = false;
    mutable const std::vector<formats::Sprite>* glyphs = nullptr;
    mutable const LevelRenderAssets* assets = nullptr;

    bool open() const override { return shows; }
    // Keeps addresses, so the test can tell that it was the rig's own glyphs and assets that were
    // handed over.
    void draw_native(FrameBuffer&, const std::vector<formats::Sprite>& g, bool glyph,
                     const LevelRenderAssets& a) const override {
        ++natives;
        glyph_text = glyph;
        glyphs = &g;
        assets = &a;
    }
    void draw_vector(enhance::Canvas, enhance::HdText&, const GameArea&) const override { ++vectors; }
};

// The overlay draws onto every frozen frame from the frame view it is
// handed, as glyph text without a vector font; its vector text goes over
// the frame only while it is open.
TEST(FramePresenter, PausedOverlayDrawsFromTheFrameViewAndItsVectorTextOnlyWhileOpen) {
    for (const bool vector : {false, true}) {
        SCOPED_TRACE(vector ? "vector font" : "no vector font");
        // Without a value the variable is unset, and the surface is left with the missing font
        // named by the rig. It has to come before the rig in either case.
        const ScopedEnv font("QUORLIX_FONT",
                             vector ? std::optional<std::string>(std::string(QUORLIX_SOURCE_DIR) +
                                                                 "/assets/fonts/NotoSans-Regular.ttf")
                                    : std::nullopt);
        PresenterRig p(640, 400, true, 2, {640, 400});
        REQUIRE_RIG(p.rig);
        ASSERT_EQ(p.surface->has_vector_text(), vector);
        RecordingOverlay overlay;
        p.presenter->present_paused(p.view(), overlay, nullptr);
        // The native drawing is called even for a closed overlay, so the count rises with each
        // paused present.
        EXPECT_EQ(overlay.natives, 1);
        EXPECT_EQ(overlay.glyph_text, !vector);
        EXPECT_EQ(overlay.glyphs, &p.glyphs);
        EXPECT_EQ(overlay.assets, &p.assets);
        EXPECT_EQ(overlay.vectors, 0) << "nothing shows over the level";
        overlay.shows = true;
        p.presenter->present_paused(p.view(), overlay, nullptr);
        EXPECT_EQ(overlay.natives, 2);
        EXPECT_EQ(overlay.vectors, vector ? 1 : 0);
    }
}

TEST(FramePresenter, ClassicPickerHookOnlyWhileThePickerIsOpen) {
    PresenterRig p(320, 200, false, 1, {320, 200});
    REQUIRE_RIG(p.rig);
    int drawn = 0;
    // Marks the red byte of the first pixel. The window is as large as the frame, so the mark
    // comes back at the same place.
    p.decor.picker = [&](FrameBuffer& f) {
        ++drawn;
        f.pixels[0] = 250;
    };
    FrameBuffer frame = make_frame(320, 200);
    p.present(frame, true, true);
    EXPECT_EQ(drawn, 0) << "a closed picker is not drawn";
    p.decor.open = true;
    p.present(frame, true, true);
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(read_output(p.rig.renderer()).pixels[0], 250);
}

TEST(FramePresenter, WidescreenHooksPlaceTheFrameBetweenBlackMargins) {
    // With an active canvas the 320-wide texture goes between the margins.
    PresenterRig p(360, 200, false, 1, {0, 0});
    REQUIRE_RIG(p.rig);
    FrameBuffer frame = random_frame(320, 200, 98);
    FakeWideLink& link = p.link;
    // The margins and the picture fill the window exactly, 20 + 320 + 20 = 360, so one game pixel
    // is one output pixel and the picture covers columns 20 to 339.
    link.active = true;
    link.margin = 20;
    p.present(frame, true, true);
    const FrameBuffer out = read_output(p.rig.renderer());
    for (int y = 0; y < 200; y += 11) {
        // The first and last column of each margin; a picture placed one column off would reach
        // into 19 or 340.
        for (int x : {0, 19, 340, 359}) {
            EXPECT_EQ(out.pixels[(static_cast<std::size_t>(y) * 360 + x) * 4], 0) << x;
        }
        // Compares a whole row of 320 pixels at 4 bytes each, starting behind the left margin.
        EXPECT_EQ(std::memcmp(&out.pixels[(static_cast<std::size_t>(y) * 360 + 20) * 4],
                              &frame.pixels[static_cast<std::size_t>(y) * 320 * 4], 320 * 4),
                  0);
    }
    MenuModel model;
    Menu menu(&model, nullptr);
    p.presenter->present_paused(p.view(), PauseMenuOverlay(menu, ConfirmDialog{}), nullptr);
    // The count covers both presents, so the ordinary one before must not have synced.
    EXPECT_EQ(link.syncs, 1) << "the paused path follows the window first";
}

TEST(FramePresenter, HdWideCanvasGoesToTheWideTexture) {
    quorlix::enhance::UpscaleStats stats;
    PresenterRig p(720, 400, true, 2, {720, 400});
    REQUIRE_RIG(p.rig);
    FakeWideLink& link = p.link;
    link.active = true;
    link.margin = 20;
    FrameBuffer canvas = random_frame(360, 200, 99, 2);
    const FrameBuffer expected{
        720, 400, test::byte_copy(enhance::upscale_rgba(canvas.pixels, 360, 200, 2, p.profile, stats))};
    // The result says whether the frame went to the wide texture. Upload and finish are called one
    // by one here so that the choice can be checked in between; the width kept is that of the
    // canvas before upscaling, 360 and not 720.
    EXPECT_TRUE(p.presenter->upload(canvas, nullptr));
    EXPECT_EQ(p.surface->wide_width, 360);
    p.presenter->finish(true, nullptr, true);
    EXPECT_EQ(first_difference(read_output(p.rig.renderer()), expected), "");
    // A frame that is not the canvas goes to the 320-wide texture.
    FrameBuffer narrow = random_frame(320, 200, 100);
    EXPECT_FALSE(p.presenter->upload(narrow, nullptr));
}

}  // namespace
}  // namespace quorlix::presentation

namespace quorlix::presentation {
namespace {

// Rows of the output where a pixel is in the HUD's label colour.
int label_pixels(const FrameBuffer& out) {
    // Counts single pixels whose red, green and blue are all exactly 235, so the blended edges of
    // letters are left out.
    int n = 0;
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        if (out.pixels[i] == 235 && out.pixels[i + 1] == 235 && out.pixels[i + 2] == 235) ++n;
    }
    return n;
}

TEST(FramePresenterOverlay, HudTextIsRedrawnEveryFrameWithoutAKeyAndReusedWithOne) {
    const ScopedEnv font("QUORLIX_FONT",
                         std::string(QUORLIX_SOURCE_DIR) + "/assets/fonts/NotoSans-Regular.ttf");
    PresenterRig p(640, 400, true, 2, {640, 400});
    REQUIRE_RIG(p.rig);
    ASSERT_TRUE(p.surface->has_vector_text());
    FrameBuffer frame = make_frame(320, 200);
    std::uint64_t skipped = 0;
    // The surface counts reused overlays in this variable through the pointer.
    p.surface->overlay.skipped = &skipped;
    p.surface->overlay.timing = true;

    // An inactive link gives no key: drawn again every frame.
    p.present(frame, true, true);
    const FrameBuffer first = read_output(p.rig.renderer());
    EXPECT_GT(label_pixels(first), 100) << "the HUD labels are drawn as vector text";
    p.present(frame, true, true);
    EXPECT_FALSE(p.surface->overlay.reuse);
    EXPECT_EQ(first_difference(read_output(p.rig.renderer()), first), "");

    // With a key: the second frame shows the kept overlay without drawing it.
    int asked = 0;
    // Returns the same key each time, which tells the presenter that nothing in the HUD has
    // changed.
    p.link.key = [&](const enhance::EnhancedHudLayout&) {
        ++asked;
        return std::uint64_t{0x9e3779b97f4a7c15ULL};
    };
    p.present(frame, true, true);
    // The first frame with a key still has to draw, because no overlay has been kept under that
    // key yet.
    EXPECT_FALSE(p.surface->overlay.reuse);
    p.present(frame, true, true);
    EXPECT_TRUE(p.surface->overlay.reuse);
    // The key is asked for on both frames, since it is what decides whether the kept overlay still
    // fits.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(first_difference(read_output(p.rig.renderer()), first), "");
    EXPECT_GE(skipped, 1U);

    // Without the HUD nothing is drawn over the frame.
    p.present(frame, false, true);
    // An overlay with a fitting key is still kept at this point, and it must not be shown when the
    // HUD is off.
    EXPECT_EQ(label_pixels(read_output(p.rig.renderer())), 0);
}

}  // namespace
}  // namespace quorlix::presentation
