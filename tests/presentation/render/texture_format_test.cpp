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
// pixel holds the RGBA bytes' channels, and opacity is reported.
TEST(LevelTextureFormat, RowsAreReorderedForThePackedFormats) {
    const std::array<std::uint8_t, 16> src = {10, 20, 30, 255, 40, 50, 60, 255,  // row 0
                                              70, 80, 90, 255, 1, 2, 3, 128};     // row 1
    for (const Uint32 format : {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
        SDL_PixelFormat* pf = SDL_AllocFormat(format);
        ASSERT_NE(pf, nullptr);
        std::vector<std::uint8_t> dst(2 * 12, 0xEE);
        EXPECT_TRUE(copy_rgba_rows(src.data(), 8, dst.data(), 12, 2, 1, format));
        EXPECT_FALSE(copy_rgba_rows(src.data(), 8, dst.data(), 12, 2, 2, format));
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                std::uint32_t packed = 0;
                std::memcpy(&packed, dst.data() + y * 12 + x * 4, 4);
                std::uint8_t r = 0;
                std::uint8_t g = 0;
                std::uint8_t b = 0;
                SDL_GetRGB(packed, pf, &r, &g, &b);
                const std::uint8_t* want = src.data() + y * 8 + x * 4;
                EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{want[0], want[1], want[2]}))
                    << SDL_GetPixelFormatName(format) << " pixel " << x << "," << y;
            }
            // The pitch's padding is left alone.
            EXPECT_EQ(dst[static_cast<std::size_t>(y) * 12 + 8], 0xEE);
        }
        SDL_FreeFormat(pf);
    }
}

TEST(ShowTexture, ClearIsLeftOutOnlyWhenTheCopyCoversTheOutput) {
    struct Case {
        const char* name;
        int vx, vy, vw, vh;
        float sx, sy;
        int out_w, out_h;
        bool covers;
    };
    const Case cases[] = {
        {"one to one", 0, 0, 1920, 1200, 1.0F, 1.0F, 1920, 1200, true},
        {"whole factor", 0, 0, 320, 200, 3.0F, 3.0F, 960, 600, true},
        {"letterboxed", 0, 20, 320, 200, 3.0F, 3.0F, 960, 720, false},
        {"pillarboxed", 40, 0, 320, 200, 3.0F, 3.0F, 1200, 600, false},
        {"a column short once truncated", 0, 0, 2844, 1080, 2559.5F / 2844.0F, 1.0F, 2560, 1080, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(copy_covers(c.vx, c.vy, c.vw, c.vh, c.sx, c.sy, c.out_w, c.out_h), c.covers) << c.name;
    }
}

// A frame put into the level texture reaches the window as an RGBA texture
// blended over black would show it: opaque frames in the window's own
// format, a frame with a translucent pixel (whole or in a changed rectangle)
// in an RGBA texture again.
TEST(LevelSurfaceUpload, TheOutputIsWhatAnRgbaTextureWouldShow) {
    SdlRig rig(320, 200);
    REQUIRE_RIG(rig);
    auto through_rgba = [&](const FrameBuffer& frame) {
        SDL_Texture* t = SDL_CreateTexture(rig.renderer(), SDL_PIXELFORMAT_ABGR8888,
                                           SDL_TEXTUREACCESS_STREAMING, 320, 200);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_UpdateTexture(t, nullptr, frame.pixels.data(), 1280);
        SDL_SetRenderDrawColor(rig.renderer(), 0, 0, 0, 255);
        SDL_RenderClear(rig.renderer());
        SDL_RenderCopy(rig.renderer(), t, nullptr, nullptr);
        SDL_DestroyTexture(t);
        return read_output(rig.renderer());
    };
    const std::string none;
    LevelSurface surface(rig.window(), rig.renderer(), false, 1, "", none, {320, 200});
    FrameBuffer frame = test_render::random_frame(320, 200, 5);
    for (std::size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 255;
    auto shown = [&] {
        // Something else on the window first: a skipped clear must not let it through.
        SDL_SetRenderDrawColor(rig.renderer(), 200, 10, 10, 255);
        SDL_RenderClear(rig.renderer());
        show_texture(rig.renderer(), surface.texture, nullptr);
        return read_output(rig.renderer());
    };

    surface.upload_dirty(frame.pixels, 320, nullptr, &frame);
    EXPECT_EQ(test_render::first_difference(shown(), through_rgba(frame)), "") << "opaque, whole";

    const std::vector<DirtyRect> changed{{10, 10, 20, 20}};
    frame.pixels[(15 * 320 + 15) * 4 + 3] = 100;
    frame.pixels[(15 * 320 + 15) * 4] = 250;
    surface.upload_dirty(frame.pixels, 320, &changed, &frame);
    EXPECT_EQ(surface.main_state.format, static_cast<Uint32>(SDL_PIXELFORMAT_ABGR8888));
    EXPECT_EQ(test_render::first_difference(shown(), through_rgba(frame)), "") << "translucent rectangle";

    frame.pixels[(15 * 320 + 15) * 4 + 3] = 255;
    surface.upload(frame.pixels, 320, LevelSurface::Res::output);
    EXPECT_EQ(test_render::first_difference(shown(), through_rgba(frame)), "") << "opaque again";
}

}  // namespace
}  // namespace quorlix::presentation
