/*
 * Checks that frames held as RGBA bytes look the same in the window whichever pixel format the
 * level texture has. The first tests cover the choice of format and the reordering of rows on
 * plain memory. The later ones go through a renderer: each makes a reference by clearing to black
 * and copying an RGBA texture, reads it back, then dirties the window and compares what
 * show_texture leaves there. LevelSurface joins the steps, as it picks the format and then takes
 * whole frames or changed rectangles.
 */
#include "presentation/render/texture_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "presentation/render/level_surface.h"
#include "presentation/render/texture_present.h"
#include "tests/presentation/render/sdl_rig.h"

namespace quorlix::presentation {
namespace {

using test_render::read_output;
using test_render::SdlRig;

TEST(LevelTextureFormat, TheSoftwareWindowsOwnRgbFormatElseRgbaBytes) {
    struct Case {
        bool software;
        Uint32 window;
        Uint32 chosen;
    };
    // A software renderer takes over the window's format only for RGB888 and ARGB8888 here. The
    // 16-bit format, the one with red and blue swapped, and the accelerated renderer fall back to
    // ABGR8888, which on a little-endian machine is R, G, B, A in memory.
    const Case cases[] = {
        {true, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB888},
        {true, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888},
        {true, SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_ABGR8888},
        {true, SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_ABGR8888},
        {false, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ABGR8888},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(level_texture_format(c.software, c.window), c.chosen)
            << SDL_GetPixelFormatName(c.window) << (c.software ? " software" : " accelerated");
    }
}

// Rows are copied between pitches wider than the rows; each format's packed
// pixel holds the RGBA bytes' channels.
TEST(LevelTextureFormat, RowsAreReorderedForThePackedFormats) {
    const std::array<std::uint8_t, 16> src = {10, 20, 30, 255, 40, 50, 60, 255,   // row 0
                                              70, 80, 90, 255, 1,  2,  3,  128};  // row 1
    for (const Uint32 format : {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        SDL_PixelFormat* pf = SDL_AllocFormat(format);
        ASSERT_NE(pf, nullptr);
        // A row of two pixels takes 8 bytes of the 12-byte pitch. The 0xEE filling makes a write
        // into the last 4 bytes visible.
        std::vector<std::uint8_t> dst(2 * 12, 0xEE);
        copy_rgba_rows(src.data(), 8, dst.data(), 12, 2, 2, format);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                std::uint32_t packed = 0;
                // SDL defines these formats by the value of the 32-bit pixel, not by byte order,
                // so the four bytes are read as one number before SDL_GetRGB takes the channels
                // out.
                std::memcpy(&packed, dst.data() + y * 12 + x * 4, 4);
                std::uint8_t r = 0;
                std::uint8_t g = 0;
                std::uint8_t b = 0;
                SDL_GetRGB(packed, pf, &r, &g, &b);
                const std::uint8_t* want = src.data() + y * 8 + x * 4;
                // Alpha is left out of the comparison because RGB888 has none to give back.
                EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{want[0], want[1], want[2]}))
                    << SDL_GetPixelFormatName(format) << " pixel " << x << "," << y;
            }
            // The pitch's padding is left alone.
            EXPECT_EQ(dst[static_cast<std::size_t>(y) * 12 + 8], 0xEE);
        }
        SDL_FreeFormat(pf);
    }
}

// Whatever was on the window before, showing an opaque texture gives what a
// clear to black and the copy give, at whole and fractional scales, with and
// without bars around the picture.
TEST(ShowTexture, WhatTheCopyHidesIsNotClearedAndTheRestIs) {
    struct Case {
        const char* name;
        int out_w, out_h, logical_w, logical_h;
    };
    // The picture is scaled by 1, 3 and 0.9 and then twice by 1 with bars. In the shrunk case 1080
    // / 1200 is 0.9, and 2844 * 0.9 = 2559.6 falls just short of the 2560 columns. The letterbox
    // leaves 40 rows above and below, the pillarbox 80 columns on each side.
    const Case cases[] = {
        {"one to one", 640, 400, 640, 400},
        {"whole factor", 960, 600, 320, 200},
        {"shrunk by a fraction", 2560, 1080, 2844, 1200},
        {"letterboxed", 640, 480, 640, 400},
        {"pillarboxed", 800, 400, 640, 400},
    };
    for (const Case& c : cases) {
        SdlRig rig(c.out_w, c.out_h);
        REQUIRE_RIG(rig);
        SDL_RenderSetLogicalSize(rig.renderer(), c.logical_w, c.logical_h);
        const FrameBuffer frame = test_render::random_frame(c.logical_w, c.logical_h, 11, 3);
        SDL_Texture* t = SDL_CreateTexture(rig.renderer(), SDL_PIXELFORMAT_ABGR8888,
                                           SDL_TEXTUREACCESS_STREAMING, c.logical_w, c.logical_h);
        ASSERT_NE(t, nullptr);
        SDL_UpdateTexture(t, nullptr, frame.pixels.data(), c.logical_w * 4);
        // Without blending the texture hides whatever is under it, which is what allows
        // show_texture to leave the covered part uncleared.
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(rig.renderer(), 0, 0, 0, 255);
        SDL_RenderClear(rig.renderer());
        SDL_RenderCopy(rig.renderer(), t, nullptr, nullptr);
        const FrameBuffer expected = read_output(rig.renderer());
        // A colour found in no expected bar: a pixel that show_texture neither clears nor covers
        // stays reddish and shows up as a difference.
        SDL_SetRenderDrawColor(rig.renderer(), 200, 10, 10, 255);
        SDL_RenderClear(rig.renderer());
        show_texture(rig.services().sharp, rig.renderer(), t, nullptr);
        EXPECT_EQ(test_render::first_difference(read_output(rig.renderer()), expected), "") << c.name;
        SDL_DestroyTexture(t);
    }
}

// A frame put into the level texture reaches the window as an RGBA texture
// shows it (unblended: the alpha byte never shows), whole and through
// changed rectangles, whatever was on the window before.
TEST(LevelSurfaceUpload, TheOutputIsWhatAnRgbaTextureWouldShow) {
    SdlRig rig(320, 200);
    REQUIRE_RIG(rig);
    // The reference path: a fresh ABGR8888 texture filled with the frame's bytes, copied over
    // black and read back. It uses none of the level texture's code, so an error there cannot hide
    // in both results.
    auto through_rgba = [&](const FrameBuffer& frame) {
        SDL_Texture* t = SDL_CreateTexture(rig.renderer(), SDL_PIXELFORMAT_ABGR8888,
                                           SDL_TEXTUREACCESS_STREAMING, 320, 200);
        SDL_UpdateTexture(t, nullptr, frame.pixels.data(), 1280);
        SDL_SetRenderDrawColor(rig.renderer(), 0, 0, 0, 255);
        SDL_RenderClear(rig.renderer());
        SDL_RenderCopy(rig.renderer(), t, nullptr, nullptr);
        SDL_DestroyTexture(t);
        return read_output(rig.renderer());
    };
    const std::string none;
    LevelSurface surface(rig.services(), rig.window(), rig.renderer(), false, 1, "", none, {320, 200},
                         presentation::read_dev_switches());
    // The surface must make the same choice as the function tested above, here asked about the
    // actual renderer and window.
    EXPECT_EQ(surface.texture_format, level_texture_format(rig.renderer(), rig.window()));
    FrameBuffer frame = test_render::random_frame(320, 200, 5);
    // Dirties the window before each showing, so the result cannot lean on what the previous one
    // left there.
    auto shown = [&] {
        SDL_SetRenderDrawColor(rig.renderer(), 200, 10, 10, 255);
        SDL_RenderClear(rig.renderer());
        show_texture(rig.services().sharp, rig.renderer(), surface.texture, nullptr);
        return read_output(rig.renderer());
    };
    // A null list of rectangles uploads the whole frame; the texture has no earlier contents to
    // build on yet.
    surface.upload_dirty(frame.pixels, 320, nullptr, &frame);
    EXPECT_EQ(test_render::first_difference(shown(), through_rgba(frame)), "") << "whole";
    // The second rectangle ends at 320 and 200, exclusive ends that touch the corner of the frame.
    const std::vector<DirtyRect> changed{{10, 10, 20, 20}, {300, 190, 320, 200}};
    for (const DirtyRect& r : changed) {
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; ++x) {
                std::uint8_t* p = &frame.pixels[(static_cast<std::size_t>(y) * 320 + x) * 4];
                // The cast keeps the low 8 bits: at x = 300, 2100 becomes 52. Alpha changes too,
                // at p[3], and must not show.
                p[0] = static_cast<std::uint8_t>(x * 7);
                p[1] = static_cast<std::uint8_t>(y * 3);
                p[3] = static_cast<std::uint8_t>(x + y);
            }
        }
    }
    // Only the two rectangles are passed, but the whole output is compared, so pixels outside them
    // must have survived from the first upload.
    surface.upload_dirty(frame.pixels, 320, &changed, &frame);
    EXPECT_EQ(test_render::first_difference(shown(), through_rgba(frame)), "") << "changed rectangles";
}

}  // namespace
}  // namespace quorlix::presentation
