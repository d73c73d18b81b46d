// The cpu path's window output: the level texture stretched straight into
// the window surface, the text overlay blended over it, and only the
// rectangles that changed sent to the window. Two oracles over frames with
// partial uploads and an overlay that stays, moves and goes away: a second
// window drawn whole through SDL's renderer holds the same picture, and a
// mirror that receives only the sent rectangles (what the window holds)
// equals the surface after every present.
#include "presentation/render/window_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "enhance/canvas.h"
#include "enhance/hd_text.h"
#include "presentation/render/level_surface.h"
#include "presentation/render/present_output.h"
#include "presentation/render/texture_format.h"
#include "tests/presentation/render/sdl_rig.h"

namespace quorlix::presentation {
namespace {

// 1280 / 948 and 540 / 400 are both close to 1.35, not a whole factor, so some texture pixels
// cover one window pixel and others two along each axis, and a changed rectangle has to be mapped
// to uneven window edges.
constexpr int kOutW = 1280;
constexpr int kOutH = 540;
constexpr int kTexW = 948;  // the x2 widescreen canvas
constexpr int kTexH = 400;

// One frame of the sequence. Rounds build on each other: the picture, the overlay and the mirror
// carry over from the round before.
struct Round {
    const char* what;
    int changes;        // rectangles of the frame changed and uploaded
    int overlay_first;  // overlay rows [first, end); end 0: no overlay
    int overlay_end;
    std::uint64_t overlay_key;  // the same key shows the previous overlay again
    // Only true is checked; false leaves the amount sent open.
    bool small;                 // expected to send a small part of the window
};

// The order matters. The first entry is the one uploaded without a rectangle list, and an overlay
// counts as steady only because the entry before it used the same key and rows.
const Round kRounds[] = {
    {"first picture", 0, 20, 60, 5, false},
    {"sprites move under a steady overlay", 3, 20, 60, 5, true},
    {"nothing changed", 0, 20, 60, 5, true},
    {"the overlay's text changes", 2, 20, 60, 6, false},
    {"the overlay moves down", 1, 300, 330, 7, false},
    {"the overlay stays", 4, 300, 330, 7, true},
    {"the overlay goes away", 2, 0, 0, 0, false},
    {"no overlay, sprites move", 3, 0, 0, 0, true},
};

// Serves both windows, each with its own TextOverlay, so the two get the same overlay. With
// overlay_end 0 neither begin nor flush is called, which is how an overlay goes away.
void draw_overlay(TextOverlay& overlay, SDL_Renderer* renderer, enhance::HdText& text, const Round& round) {
    if (round.overlay_end == 0) return;
    int w = 0;
    int h = 0;
    // The canvas is painted only when begin asks for it; for a repeated key the earlier drawing is
    // reused.
    if (overlay.begin(renderer, text, w, h, round.overlay_key)) {
        // Keys 5, 6 and 7 give 150, 180 and 210, so a new key is visible in the pixels. A key
        // above 8 would wrap in the byte.
        const auto shade = static_cast<std::uint8_t>(round.overlay_key * 30U);
        enhance::fill_rect(overlay.canvas(), 100, round.overlay_first, 700, round.overlay_end,
                           {shade, 40, 200});
        // Half transparent, so the blend depends on the pixels under it.
        const enhance::Canvas canvas = overlay.canvas();
        for (int y = round.overlay_first; y < round.overlay_end; ++y) {
            for (int x = 100; x < 700; ++x) canvas.at(x, y)[3] = 128;
        }
    }
    // Outside the if on purpose: a steady overlay must still be blended over each new picture.
    overlay.flush(renderer, kTexW, kTexH);
}

TEST(WindowOutput, TheWindowGetsEveryChangedPixelAndTheRenderersPicture) {
    test_render::SdlRig rig(kOutW, kOutH);
    test_render::SdlRig ref(kOutW, kOutH);
    REQUIRE_RIG(rig);
    REQUIRE_RIG(ref);
    const std::string profile = "nearest";
    // Held by pointer so that the test can destroy it while stderr is captured; the verification
    // summary is written at that moment.
    auto owned = std::make_unique<LevelSurface>(rig.services(), rig.window(), rig.renderer(), false, 2, "",
                                                profile, LogicalDims{kTexW, kTexH});
    LevelSurface& surface = *owned;
    ASSERT_NE(surface.window_output, nullptr);
    surface.window_output->verify = true;
    set_logical_size(rig.renderer(), {kTexW, kTexH}, 2);
    set_logical_size(ref.renderer(), {kTexW, kTexH}, 2);
    SDL_Texture* shown = surface.wide_texture_for(kTexW / 2);
    ASSERT_NE(shown, nullptr);
    // The reference texture takes the format of the shown one, so both pictures go through the
    // same pixel conversion.
    Uint32 format = 0;
    SDL_QueryTexture(shown, &format, nullptr, nullptr, nullptr);
    SDL_Texture* ref_texture =
        SDL_CreateTexture(ref.renderer(), format, SDL_TEXTUREACCESS_STREAMING, kTexW, kTexH);
    ASSERT_NE(ref_texture, nullptr);
    SDL_SetTextureBlendMode(ref_texture, SDL_BLENDMODE_NONE);
    enhance::HdText text;
    TextOverlay ref_overlay;

    // A fixed seed and the raw generator output, without a distribution, give the same noise and
    // rectangles on every platform.
    std::mt19937 rng(50);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(kTexW) * kTexH * 4);
    // With noise, neighbouring pixels nearly always differ, so a picture shifted by one pixel
    // cannot pass as equal.
    for (std::uint8_t& b : frame) b = static_cast<std::uint8_t>(rng());
    for (std::size_t i = 3; i < frame.size(); i += 4) frame[i] = 255;
    const int key = 0;
    FrameBuffer mirror = make_frame(kOutW, kOutH);
    for (const Round& round : kRounds) {
        SCOPED_TRACE(round.what);
        std::vector<DirtyRect> rects;
        for (int n = 0; n < round.changes; ++n) {
            const int x = static_cast<int>(rng() % 900U);
            // The second change lies under the overlay's rows.
            const int y = n == 1 ? round.overlay_first / 2 + 2 : static_cast<int>(rng() % 380U);
            // Sizes run from 1x1 to 40x20. The furthest edges are 899 + 40 = 939 and 379 + 20 =
            // 399, inside the 948x400 texture. A braced list is evaluated left to right, so the
            // two draws keep their order.
            rects.push_back(
                {x, y, x + 1 + static_cast<int>(rng() % 40U), y + 1 + static_cast<int>(rng() % 20U)});
            // XOR with a nonzero value changes the green byte whatever it held, 0x10 to 0xB5 for
            // example, so a rectangle never repeats the old pixels unless two of them overlap.
            for (int yy = y; yy < rects.back().y1; ++yy) {
                for (int xx = x; xx < std::min(kTexW, rects.back().x1); ++xx)
                    frame[(static_cast<std::size_t>(yy) * kTexW + xx) * 4 + 1] ^= 0xA5;
            }
        }
        // The address comparison picks out the first round, so the loop must bind by reference. An
        // empty list, as in the third round, says that nothing changed.
        surface.upload_dirty(frame, kTexW / 2, &round == kRounds ? nullptr : &rects, &key);
        surface.show(shown, nullptr);
        ASSERT_TRUE(surface.window_output->holds_frame()) << "the window surface was written";
        draw_overlay(surface.overlay, rig.renderer(), text, round);
        surface.present();

        // All that the surface holds after the present, whether it was sent or not.
        const FrameBuffer ours = test_render::read_output(rig.renderer());
        const WindowOutput& out = *surface.window_output;
        std::int64_t sent = 0;
        if (out.sent_whole()) {
            mirror = ours;
            sent = static_cast<std::int64_t>(kOutW) * kOutH;
        }
        // Rectangles are in window pixels and copied row by row. One at x 10, y 2 starts at byte
        // (2 * 1280 + 10) * 4 = 10280.
        for (const SDL_Rect& r : out.sent()) {
            sent += static_cast<std::int64_t>(r.w) * r.h;
            for (int y = r.y; y < r.y + r.h; ++y) {
                const std::size_t at = (static_cast<std::size_t>(y) * kOutW + r.x) * 4U;
                std::copy_n(ours.pixels.begin() + static_cast<std::ptrdiff_t>(at), r.w * 4,
                            mirror.pixels.begin() + static_cast<std::ptrdiff_t>(at));
            }
        }
        // A pixel that changed outside the sent rectangles still has its older value in the mirror
        // and fails here.
        ASSERT_EQ(mirror.pixels, ours.pixels) << "a changed pixel was not sent";
        if (round.small) {
            EXPECT_FALSE(out.sent_whole());
            // The limit is a tenth of the window, 69120 of 691200 pixels.
            EXPECT_LT(sent, static_cast<std::int64_t>(kOutW) * kOutH / 10) << "sent " << sent;
        }

        void* pixels = nullptr;
        int pitch = 0;
        // A locked streaming texture need not hold its former pixels, so the whole frame is
        // written each round. The pitch is SDL's and may be wider than a row.
        ASSERT_EQ(SDL_LockTexture(ref_texture, nullptr, &pixels, &pitch), 0);
        copy_rgba_rows(frame.data(), kTexW * 4, static_cast<std::uint8_t*>(pixels), pitch, kTexW, kTexH,
                       format);
        SDL_UnlockTexture(ref_texture);
        show_texture(ref.services().sharp, ref.renderer(), ref_texture, nullptr);
        draw_overlay(ref_overlay, ref.renderer(), text, round);
        const FrameBuffer sdl = test_render::read_output(ref.renderer());
        // Exact equality, so scaling and the rounding of the blend must match SDL's too.
        ASSERT_EQ(ours.pixels, sdl.pixels);
    }
    SDL_DestroyTexture(ref_texture);
    // The capture spans only the destruction. The summary must count one present for each of the
    // eight rounds.
    testing::internal::CaptureStderr();
    owned.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "window-verify: presents=8 stale=0\n")
        << "the program's own check agrees";
}

// The program's own check sees a pixel that changed in the surface but was
// not sent.
TEST(WindowOutput, TheVerificationReportsAPixelThatWasNotSent) {
    test_render::SdlRig rig(640, 400);
    REQUIRE_RIG(rig);
    const std::string profile = "nearest";
    auto surface = std::make_unique<LevelSurface>(rig.services(), rig.window(), rig.renderer(), false, 1, "",
                                                  profile, LogicalDims{320, 200});
    ASSERT_NE(surface->window_output, nullptr);
    surface->window_output->verify = true;
    set_logical_size(rig.renderer(), {320, 200}, 1);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(320) * 200 * 4, 90);
    const int key = 0;
    // An empty list, not null: after the first picture no upload gives a reason to send anything.
    const std::vector<DirtyRect> none;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        surface->upload_dirty(frame, 320, &none, &key);
        surface->show(surface->texture, nullptr);
        if (i == 1) {
            SDL_Surface* window_surface = SDL_GetWindowSurface(rig.window());
            // Changed between show and present, so no rectangle records it. The index is in 32-bit
            // pixels: with a pitch of 2560 bytes, 37 * 2560 / 4 + 21 = 23701, which is x 21, y 37.
            static_cast<std::uint32_t*>(window_surface->pixels)[37 * window_surface->pitch / 4 + 21] ^= 0xFFU;
        }
        surface->present();
    }
    surface.reset();
    // Presents count from 1, so i == 1 is present 2. Present 3 reports the same pixel because
    // nothing redraws it in between.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "window-verify: present 2 left a stale pixel at x=21 y=37\n"
              "window-verify: present 3 left a stale pixel at x=21 y=37\n"
              "window-verify: presents=3 stale=2\n");
}

// A present of anyone else, or a window event that loses the window's
// content, makes the next picture whole.
TEST(WindowOutput, APresentElsewhereOrAnExposedWindowSendsTheNextPictureWhole) {
    test_render::SdlRig rig(640, 400);
    REQUIRE_RIG(rig);
    const std::string profile = "nearest";
    LevelSurface surface(rig.services(), rig.window(), rig.renderer(), false, 1, "", profile, {320, 200});
    ASSERT_NE(surface.window_output, nullptr);
    set_logical_size(rig.renderer(), {320, 200}, 1);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(320) * 200 * 4, 90);
    const int key = 0;
    const std::vector<DirtyRect> none;
    // The picture stays the same, so a whole send can only come from what happened between two
    // calls.
    auto picture = [&] {
        surface.upload_dirty(frame, 320, &none, &key);
        surface.show(surface.texture, nullptr);
        surface.present();
        return surface.window_output->sent_whole();
    };
    EXPECT_TRUE(picture()) << "the first";
    EXPECT_FALSE(picture());
    show_texture(rig.services().sharp, rig.renderer(), surface.texture, nullptr);
    rig.services().output.present(rig.renderer());
    EXPECT_TRUE(picture()) << "after a present through the renderer";
    // The whole send happens once; the next picture is back to sending only changes.
    EXPECT_FALSE(picture());
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(rig.window());
    SDL_PushEvent(&exposed);
    EXPECT_TRUE(picture()) << "after the window was exposed";
    SDL_Event other = exposed;
    // An ID other than the rig window's: the event type alone must not cause a whole send.
    other.window.windowID = SDL_GetWindowID(rig.window()) + 100;
    SDL_PushEvent(&other);
    EXPECT_FALSE(picture()) << "another window's event";
    // Clears pushed events that are still queued, so they do not reach later tests in the process.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace
}  // namespace quorlix::presentation
