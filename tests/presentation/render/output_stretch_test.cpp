// The cpu path's own stretch of a level texture onto the window: the whole
// stretch is exactly what SDL's software renderer makes of the texture under
// the program's logical sizes, and stretching only changed rectangles leaves
// exactly the pixels of a whole stretch.
#include "presentation/render/output_stretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "presentation/render/level_surface.h"
#include "tests/presentation/render/sdl_rig.h"

namespace quorlix::presentation {
namespace {

struct Shape {
    const char* name;
    int tex_w, tex_h, out_w, out_h, logical_w, logical_h;
    bool integer;
};

// x6 wide, hd wide, the 4:3 and classic looks, stretch, and odd windows.
const Shape kShapes[] = {
    {"x6-wide", 2844, 1200, 2560, 1080, 2844, 1200, false},
    {"hd-wide", 1896, 800, 2560, 1080, 1896, 800, false},
    {"x2-wide-quarter", 948, 400, 1280, 540, 948, 400, false},
    {"x4-4:3", 1280, 800, 1366, 768, 1280, 960, false},
    {"classic", 320, 200, 1280, 960, 320, 200, true},
    {"classic-odd", 320, 200, 1001, 707, 320, 200, true},
    {"stretch", 640, 400, 777, 555, 0, 0, false},
    {"x3-tall", 960, 600, 700, 1000, 960, 600, false},
    {"x2-shrunk", 640, 400, 333, 211, 640, 400, false},
    {"same-size", 640, 400, 640, 400, 640, 400, false},
};

std::vector<std::uint32_t> random_pixels(int w, int h, std::mt19937& rng) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::uint32_t& p : px) p = rng() & 0x00FFFFFFU;
    return px;
}

std::vector<std::uint32_t> whole_stretch(const StretchPlan& plan, const std::vector<std::uint32_t>& tex) {
    std::vector<std::uint32_t> out(
        static_cast<std::size_t>(plan.out_w) * static_cast<std::size_t>(plan.out_h), 0xDEADBEEFU);
    fill_outside(plan, out.data(), plan.out_w, 0);
    stretch_rect(plan, tex.data(), plan.src_w, out.data(), plan.out_w, {0, 0, plan.src_w, plan.src_h});
    return out;
}

TEST(OutputStretch, TheWholeStretchIsSdlsSoftwareCopy) {
    std::mt19937 rng(46);
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        test_render::SdlRig rig(s.out_w, s.out_h);
        REQUIRE_RIG(rig);
        SDL_Renderer* r = rig.renderer();
        SDL_RenderSetLogicalSize(r, s.logical_w, s.logical_h);
        SDL_RenderSetIntegerScale(r, s.integer ? SDL_TRUE : SDL_FALSE);
        SDL_Texture* t =
            SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, s.tex_w, s.tex_h);
        ASSERT_NE(t, nullptr) << SDL_GetError();
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        const std::vector<std::uint32_t> tex = random_pixels(s.tex_w, s.tex_h, rng);
        SDL_UpdateTexture(t, nullptr, tex.data(), s.tex_w * 4);
        show_texture(rig.services().sharp, r, t, nullptr);
        std::vector<std::uint32_t> sdl(static_cast<std::size_t>(s.out_w) * static_cast<std::size_t>(s.out_h));
        {
            const LogicalScalingOff off(r);
            ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB888, sdl.data(), s.out_w * 4), 0);
        }
        SDL_DestroyTexture(t);
        for (std::uint32_t& p : sdl) p &= 0x00FFFFFFU;
        const StretchPlan plan =
            plan_stretch(s.tex_w, s.tex_h, s.out_w, s.out_h, s.logical_w, s.logical_h, s.integer);
        ASSERT_TRUE(plan.valid);
        float sx = 0.0F;
        float sy = 0.0F;
        SDL_RenderGetScale(r, &sx, &sy);
        EXPECT_EQ(plan.scale, sx);
        EXPECT_EQ(plan.scale, sy);
        const std::vector<std::uint32_t> ours = whole_stretch(plan, tex);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) differ += ours[i] != sdl[i];
        EXPECT_EQ(differ, 0U);
    }
}

TEST(OutputStretch, PartialStretchesOfRandomRectanglesEqualTheWholeStretch) {
    std::mt19937 rng(7);
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        const StretchPlan plan =
            plan_stretch(s.tex_w, s.tex_h, s.out_w, s.out_h, s.logical_w, s.logical_h, s.integer);
        ASSERT_TRUE(plan.valid);
        std::vector<std::uint32_t> tex = random_pixels(s.tex_w, s.tex_h, rng);
        std::vector<std::uint32_t> out = whole_stretch(plan, tex);
        for (int round = 0; round < 6; ++round) {
            std::vector<DirtyRect> changed;
            for (int n = 0; n < 5; ++n) {
                const int x0 = static_cast<int>(rng() % static_cast<unsigned>(s.tex_w));
                const int y0 = static_cast<int>(rng() % static_cast<unsigned>(s.tex_h));
                // Some one pixel wide, some past the edges (clamped).
                const int w = n == 0 ? 1 : 1 + static_cast<int>(rng() % 300U);
                const int h = n == 1 ? 1 : 1 + static_cast<int>(rng() % 200U);
                const DirtyRect r{x0 - (n == 2 ? 50 : 0), y0, x0 + w, y0 + h};
                changed.push_back(r);
                for (int y = std::max(0, r.y0); y < std::min(s.tex_h, r.y1); ++y) {
                    for (int x = std::max(0, r.x0); x < std::min(s.tex_w, r.x1); ++x)
                        tex[static_cast<std::size_t>(y) * s.tex_w + x] = rng() & 0x00FFFFFFU;
                }
            }
            for (const DirtyRect& r : changed)
                stretch_rect(plan, tex.data(), s.tex_w, out.data(), s.out_w, r);
            ASSERT_EQ(out, whole_stretch(plan, tex)) << "round " << round;
        }
    }
}

// The cover is exactly the output pixels whose source lies in the rectangle.
TEST(OutputStretch, TheCoverIsThePreimageOfTheRectangle) {
    const StretchPlan plan = plan_stretch(2844, 1200, 2560, 1080, 2844, 1200, false);
    const StretchPlan up = plan_stretch(320, 200, 1001, 707, 320, 200, true);
    for (const StretchPlan* p : {&plan, &up}) {
        for (const DirtyRect src :
             {DirtyRect{0, 0, 1, 1}, DirtyRect{9, 10, 10, 11}, DirtyRect{100, 50, 137, 51},
              DirtyRect{p->src_w - 1, p->src_h - 1, p->src_w + 5, p->src_h + 5}, DirtyRect{-3, -3, 0, 4}}) {
            const DirtyRect cover = stretch_cover(*p, src);
            const int dw = p->dest.x1 - p->dest.x0;
            for (int i = 0; i < dw; ++i) {
                const int sx = stretch_source(p->inc_x, i);
                const bool inside = sx >= src.x0 && sx < src.x1;
                const int x = p->dest.x0 + i;
                EXPECT_EQ(inside && !cover.empty(), !cover.empty() && x >= cover.x0 && x < cover.x1) << x;
            }
        }
    }
    EXPECT_FALSE(plan_stretch(0, 200, 640, 400, 0, 0, false).valid);
}

// Areas stretched again (the cpu path cleans what the text overlay was
// blended over) are exactly the whole stretch's pixels there, bars included,
// and nothing else is written: whole rows and rectangles of columns.
TEST(OutputStretch, StretchedAreasAreTheWholeStretchsPixelsAndNoOthers) {
    std::mt19937 rng(11);
    constexpr std::uint32_t kUntouched = 0xDEADBEEFU;
    constexpr int kAllColumns = -1;
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        const StretchPlan plan =
            plan_stretch(s.tex_w, s.tex_h, s.out_w, s.out_h, s.logical_w, s.logical_h, s.integer);
        ASSERT_TRUE(plan.valid);
        const std::vector<std::uint32_t> tex = random_pixels(s.tex_w, s.tex_h, rng);
        const std::vector<std::uint32_t> whole = whole_stretch(plan, tex);
        // Whole rows: a bar row (where there is one), the first and last
        // rows, one row, rows past both edges, and an empty range. Then
        // columns: across the left bar's edge, inside the picture, across
        // the right edge and past it, and empty.
        const DirtyRect areas[] = {{kAllColumns, 0, 0, 1},
                                   {kAllColumns, std::max(0, plan.dest.y0 - 2), 0, plan.dest.y0 + 3},
                                   {kAllColumns, s.out_h / 3, 0, s.out_h / 3 + 57},
                                   {kAllColumns, s.out_h - 5, 0, s.out_h + 9},
                                   {kAllColumns, -4, 0, 2},
                                   {kAllColumns, 40, 0, 40},
                                   {plan.dest.x0 - 3, plan.dest.y0 - 1, plan.dest.x0 + 29, plan.dest.y0 + 20},
                                   {s.out_w / 3, s.out_h / 2, s.out_w / 3 + 65, s.out_h / 2 + 33},
                                   {plan.dest.x1 - 7, s.out_h - 12, s.out_w + 40, s.out_h + 3},
                                   {-8, 5, 3, 9},
                                   {50, 10, 50, 30}};
        for (const DirtyRect& area : areas) {
            std::vector<std::uint32_t> out(whole.size(), kUntouched);
            const bool rows = area.x0 == kAllColumns;
            const DirtyRect written = rows ? DirtyRect{0, area.y0, plan.out_w, area.y1} : area;
            stretch_area(plan, tex.data(), s.tex_w, out.data(), s.out_w, written, 0);
            for (int y = 0; y < s.out_h; ++y) {
                for (int x = 0; x < s.out_w; ++x) {
                    const bool inside = y >= area.y0 && y < area.y1 && (rows || (x >= area.x0 && x < area.x1));
                    const std::size_t at = static_cast<std::size_t>(y) * s.out_w + x;
                    ASSERT_EQ(out[at], inside ? whole[at] : kUntouched)
                        << "area " << area.x0 << "," << area.y0 << ".." << area.x1 << "," << area.y1 << " at "
                        << x << "," << y;
                }
            }
        }
    }
}

// Through the level surface on the software renderer: partial uploads shown
// through the surface's own stretch, into the window surface or into its
// window-sized copy, put on the window exactly what a whole copy of the
// texture would.
TEST(OutputStretch, TheSurfaceShowsWhatTheRendererWould) {
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "into the window surface" : "through the window-sized copy");
        test_render::SdlRig rig(1280, 540);
        REQUIRE_RIG(rig);
        const std::string profile = "nearest";
        LevelSurface surface(rig.services(), rig.window(), rig.renderer(), false, 2, "", profile, {948, 400});
        ASSERT_TRUE(surface.software);
        surface.window_direct = direct;
        set_logical_size(rig.renderer(), {948, 400}, 2);
        std::mt19937 rng(3);
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(948) * 400 * 4);
        for (std::uint8_t& b : frame) b = static_cast<std::uint8_t>(rng());
        for (std::size_t i = 3; i < frame.size(); i += 4) frame[i] = 255;
        const int key = 0;
        surface.upload_dirty(frame, 474, nullptr, &key);
        for (int round = 0; round < 4; ++round) {
            std::vector<DirtyRect> rects;
            for (int n = 0; n < 3; ++n) {
                const int x = static_cast<int>(rng() % 900U);
                const int y = static_cast<int>(rng() % 380U);
                rects.push_back(
                    {x, y, x + 1 + static_cast<int>(rng() % 40U), y + 1 + static_cast<int>(rng() % 20U)});
                for (int yy = y; yy < rects.back().y1; ++yy) {
                    for (int xx = x; xx < std::min(948, rects.back().x1); ++xx)
                        frame[(static_cast<std::size_t>(yy) * 948 + xx) * 4] ^= 0x5A;
                }
            }
            if (round > 0) surface.upload_dirty(frame, 474, &rects, &key);
            SDL_Texture* wide = surface.wide_texture_for(474);
            surface.show(wide, nullptr);
            if (direct) {
                ASSERT_TRUE(surface.window_output->holds_frame()) << "the surface's own stretch was taken";
            } else {
                ASSERT_NE(surface.output, nullptr) << "the surface's own stretch was taken";
            }
            const FrameBuffer ours = test_render::read_output(rig.renderer());
            // Presented, so that the drawing below is the surface's next picture's concern.
            surface.present();
            show_texture(rig.services().sharp, rig.renderer(), wide, nullptr);
            const FrameBuffer sdl = test_render::read_output(rig.renderer());
            ASSERT_EQ(ours.pixels, sdl.pixels) << "round " << round;
        }
    }
}

// A picture sent straight to the window surface, with a band of rows taken
// from a patch, shows what uploading the patched picture would; the texture
// left behind it is uploaded whole next, so a partial upload after it still
// shows what the renderer would.
TEST(OutputStretch, APictureSentStraightToTheWindowIsWhatItsUploadWouldShow) {
    test_render::SdlRig rig(1280, 540);
    REQUIRE_RIG(rig);
    const std::string profile = "nearest";
    LevelSurface surface(rig.services(), rig.window(), rig.renderer(), false, 2, "", profile, {948, 400});
    ASSERT_TRUE(surface.writes_window());
    set_logical_size(rig.renderer(), {948, 400}, 2);
    std::mt19937 rng(9);
    const auto random_frame = [&rng] {
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(948) * 400 * 4);
        for (std::uint8_t& b : frame) b = static_cast<std::uint8_t>(rng());
        return frame;
    };
    const int key = 0;
    SDL_Texture* wide = surface.wide_texture_for(474);
    surface.upload_dirty(random_frame(), 474, nullptr, &key);
    surface.show(wide, nullptr);
    surface.present();

    std::vector<std::uint8_t> picture = random_frame();
    const std::vector<std::uint8_t> band = random_frame();  // rows 30 to 75 of it are the patch
    const std::size_t row = static_cast<std::size_t>(948) * 4;
    ASSERT_TRUE(surface.show_rgba(474, RgbaRows{picture.data(), 948}, RgbaRows{band.data() + 30 * row, 948, 30},
                                  75));
    const FrameBuffer ours = test_render::read_output(rig.renderer());
    surface.present();
    std::copy_n(band.begin() + 30 * row, 45 * row, picture.begin() + 30 * row);
    surface.upload(picture, 474, LevelSurface::Res::output);
    show_texture(rig.services().sharp, rig.renderer(), wide, nullptr);
    ASSERT_EQ(ours.pixels, test_render::read_output(rig.renderer()).pixels);

    // The texture held an older frame meanwhile: the next upload of the
    // frame buffer it received is whole, whatever the rectangles say.
    surface.upload_dirty(random_frame(), 474, nullptr, &key);
    surface.show_rgba(474, RgbaRows{picture.data(), 948}, {}, 0);
    surface.present();
    std::vector<std::uint8_t> next = random_frame();
    const std::vector<DirtyRect> rects{{10, 10, 20, 20}};
    surface.upload_dirty(next, 474, &rects, &key);
    surface.show(wide, nullptr);
    ASSERT_TRUE(surface.window_output->holds_frame());
    const FrameBuffer after = test_render::read_output(rig.renderer());
    surface.present();
    show_texture(rig.services().sharp, rig.renderer(), wide, nullptr);
    const FrameBuffer sdl = test_render::read_output(rig.renderer());
    EXPECT_EQ(after.pixels, sdl.pixels);
    surface.upload(next, 474, LevelSurface::Res::output);
    show_texture(rig.services().sharp, rig.renderer(), wide, nullptr);
    EXPECT_EQ(after.pixels, test_render::read_output(rig.renderer()).pixels) << "the texture holds the frame";
}

}  // namespace
}  // namespace quorlix::presentation
