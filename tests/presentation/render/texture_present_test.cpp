/*
 * Tests the last steps between a finished frame and the window: choosing the logical size, filling
 * the texture, showing it plainly or through the sharp filter, and handling window events between
 * frames. The sharp filter first enlarges the picture by a whole factor into a target texture,
 * then copies that to its final size; the target is cached in a SharpFilterState together with the
 * renderer it belongs to. Tests that draw read the output back and compare pixels. Logical size
 * and integer scaling are settings of the renderer that outlast a call, so several tests check
 * what one call leaves for the next.
 */
#include "presentation/render/texture_present.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "enhance/upscale.h"
#include "presentation/render/sharp_filter.h"
#include "tests/presentation/render/sdl_rig.h"
#include "tests/support/byte_copy.h"

namespace quorlix::presentation {
namespace {

using test_render::first_difference;
using test_render::random_frame;
using test_render::read_output;
using test_render::scaled_by;
using test_render::SdlRig;

// The rows are tightly packed, so the pitch is the width times 4. The caller owns the texture and
// must destroy it; a failed creation comes back as null with nothing uploaded.
SDL_Texture* frame_texture(SDL_Renderer* renderer, const FrameBuffer& frame) {
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                       frame.width, frame.height);
    if (t != nullptr) SDL_UpdateTexture(t, nullptr, frame.pixels.data(), frame.width * 4);
    return t;
}

// The sharp filter on for a test, leaving no cached target behind.
struct SharpOn {
    SharpFilterState state{true};
    // Releases through the renderer that owns the cached target, since any other would be ignored.
    // Declare a SharpOn after its rig, so that this runs while the renderer still exists.
    ~SharpOn() { release_sharp_filter(state, state.renderer); }
};

TEST(SharpFilter, PrescaleFactor) {
    struct Case {
        // Renderer scale, destination size and the expected factor for a 320x200 source. A factor
        // of 0 means no prescaling, just the plain copy.
        double sx, sy;
        int dw, dh;
        int k;
    };
    // The scale on each axis is the renderer's scale times destination over source, and the
    // smaller one, rounded down, is the factor. 2000 / 320 is 6.25 and gives 6. In the 960x601
    // case 3 is whole but 3.005 is not, so the filter is still needed. 320x150 gives 0.75 on one
    // axis and is not prescaled.
    const Case cases[] = {
        {1, 1, 1000, 625, 3},                        // 3.125: a 960x600 target
        {1, 1, 1280, 800, 0},                        // exactly 4: nearest is exact already
        {1, 1, 200, 125, 0},                         // shrunk
        {2, 2, 640, 400, 0},                         // renderer scale times destination: exactly 4
        {1, 1, 960, 601, 3},                         // one factor whole, the other not
        {1, 1, 320, 200, 0},   {1, 1, 320, 150, 0},  // the smaller factor below 1
        {1, 1, 2000, 1250, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sharp_prescale_factor(c.sx, c.sy, c.dw, c.dh, 320, 200), c.k) << c.dw << "x" << c.dh;
    }
    // Within 0.001 of whole numbers counts as whole.
    EXPECT_EQ(sharp_prescale_factor(1.0002, 1.0002, 1280, 800, 320, 200), 0);
    // 4 * 1.0002 is 4.0008 and passes for 4, so nothing is prescaled; 4 * 1.0005 is 4.002, outside
    // the tolerance, and is prescaled by 4.
    EXPECT_EQ(sharp_prescale_factor(1.0005, 1.0005, 1280, 800, 320, 200), 4);
    // A source without width gives 0 and no division by zero.
    EXPECT_EQ(sharp_prescale_factor(1, 1, 100, 100, 0, 200), 0);
}

// Sizes are the scale times 320x200, except that 4:3 makes the height 240 times the scale, as in
// 960x720. Stretch gives 0x0, which SDL takes as no logical size. The setting 16:9 gives the same
// shape as widescreen.
TEST(Aspect, LogicalSizeForEachSetting) {
    EXPECT_EQ(aspect_logical_size(1, "keep"), (LogicalDims{320, 200}));
    EXPECT_EQ(aspect_logical_size(3, "4:3"), (LogicalDims{960, 720}));
    EXPECT_EQ(aspect_logical_size(2, "stretch"), (LogicalDims{0, 0}));
    EXPECT_EQ(aspect_logical_size(2, "widescreen"), (LogicalDims{640, 400}));
    EXPECT_EQ(aspect_logical_size(4, "16:9"), (LogicalDims{1280, 800}));
}

TEST(Aspect, IntegerScalingOnlyAtScaleOne) {
    SdlRig rig(960, 600);
    REQUIRE_RIG(rig);
    // The call both sets the renderer's logical size and returns it, and switches integer scaling
    // on or off by the scale.
    EXPECT_EQ(set_aspect_logical(rig.renderer(), 1, "widescreen"), (LogicalDims{320, 200}));
    EXPECT_TRUE(SDL_RenderGetIntegerScale(rig.renderer()));
    EXPECT_EQ(set_aspect_logical(rig.renderer(), 2, "4:3"), (LogicalDims{640, 480}));
    EXPECT_FALSE(SDL_RenderGetIntegerScale(rig.renderer()));
    int w = 0;
    int h = 0;
    SDL_RenderGetLogicalSize(rig.renderer(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // 0x0 turns the logical size off, and SDL then reports it as 0x0.
    set_aspect_logical(rig.renderer(), 2, "stretch");
    SDL_RenderGetLogicalSize(rig.renderer(), &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// A scale-1 screen (loading, title) before an HD one must not leave integer
// scaling on: in a tall narrow window the HD picture would be shown 1:1 and cut.
TEST(Aspect, AnHdSizeAfterAScaleOneScreenFitsATallWindow) {
    SdlRig rig(500, 900);
    REQUIRE_RIG(rig);
    const LogicalDims sizes[] = {{640, 480}, {1920, 1200}, {2844, 1200}};
    for (const LogicalDims& dims : sizes) {
        // Repeated for each size, so that integer scaling is on again before every HD size is set.
        set_aspect_logical(rig.renderer(), 1, "4:3");
        // The scale follows from the height by integer division: 480 gives 2 and 1200 gives 6, so
        // none of these counts as scale one.
        set_logical_size(rig.renderer(), dims, dims.height / 200);
        float sx = 0.0f;
        float sy = 0.0f;
        SDL_RenderGetScale(rig.renderer(), &sx, &sy);
        // The scaled picture must fit the 500x900 window; the half pixel allows for rounding. For
        // 640x480 the width decides: 500 / 640 is 0.78125, and the height comes to 375.
        EXPECT_LE(sx * static_cast<float>(dims.width), 500.5f) << dims.width;
        EXPECT_LE(sy * static_cast<float>(dims.height), 900.5f) << dims.width;
        EXPECT_FALSE(SDL_RenderGetIntegerScale(rig.renderer()));
    }
}

TEST(Vsync, WhenSmoothPresentationLeavesVsyncOff) {
    struct Case {
        // Null stands for a variable that is not set, which is different from one set to an empty
        // string.
        const char* env;
        bool config_off;
        const char* driver;
        bool off;
    };
    // A set variable turns vsync off whatever its value, even on kmsdrm. When it is not set, the
    // config decides, except that kmsdrm keeps vsync on. An unknown driver, null, is treated like
    // x11.
    const Case cases[] = {
        {"", false, "x11", true},         {"1", false, nullptr, true},    {nullptr, true, "kmsdrm", false},
        {nullptr, true, "x11", true},     {nullptr, false, "x11", false}, {nullptr, true, nullptr, true},
        {nullptr, false, nullptr, false}, {"", true, "kmsdrm", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolve_vsync_off(c.env, c.config_off, c.driver), c.off)
            << (c.env ? c.env : "(unset)") << " " << c.config_off << " " << (c.driver ? c.driver : "(none)");
    }
}

TEST(ShowTexture, NullTextureOnlyClearsToBlack) {
    SdlRig rig(64, 40);
    REQUIRE_RIG(rig);
    // Colour is put on the window first, so the black found afterwards must come from
    // show_texture.
    SDL_SetRenderDrawColor(rig.renderer(), 200, 100, 50, 255);
    SDL_RenderClear(rig.renderer());
    show_texture(rig.services().sharp, rig.renderer(), nullptr, nullptr);
    const FrameBuffer out = read_output(rig.renderer());
    FrameBuffer black = make_frame(64, 40);
    // The output reads back as opaque, so the expected black needs 255 in every alpha byte.
    for (std::size_t i = 3; i < black.pixels.size(); i += 4) black.pixels[i] = 255;
    EXPECT_EQ(first_difference(out, black), "");
}

TEST(ShowTexture, PlainCopyIntoARectangleLeavesBlackAround) {
    SdlRig rig(400, 200);
    REQUIRE_RIG(rig);
    const FrameBuffer frame = random_frame(320, 200, 7);
    SDL_Texture* texture = frame_texture(rig.renderer(), frame);
    // 320 columns in the middle of 400 leave 40 black ones on each side, and the height fits
    // exactly, so the copy is one to one.
    const SDL_Rect centre{40, 0, 320, 200};
    show_texture(rig.services().sharp, rig.renderer(), texture, &centre);
    const FrameBuffer out = read_output(rig.renderer());
    // Every seventh row and third column is sampled, which still reaches both bars and the
    // picture.
    for (int y = 0; y < 200; y += 7) {
        for (int x = 0; x < 400; x += 3) {
            const std::uint8_t* got = &out.pixels[(static_cast<std::size_t>(y) * 400 + x) * 4];
            if (x < 40 || x >= 360) {
                EXPECT_EQ(got[0] + got[1] + got[2], 0) << x << "," << y;
            } else {
                // Output column x shows source column x - 40.
                const std::uint8_t* want = &frame.pixels[(static_cast<std::size_t>(y) * 320 + x - 40) * 4];
                EXPECT_EQ(std::memcmp(got, want, 4), 0) << x << "," << y;
            }
        }
    }
    SDL_DestroyTexture(texture);
}

TEST(ShowTexture, SharpFilterScalesByWholePixelsThroughACachedTarget) {
    SdlRig rig(1000, 625);
    REQUIRE_RIG(rig);
    SharpOn sharp;
    const FrameBuffer frame = random_frame(320, 200, 11);
    SDL_Texture* texture = frame_texture(rig.renderer(), frame);
    show_texture(sharp.state, rig.renderer(), texture, nullptr);
    ASSERT_NE(sharp.state.target, nullptr);
    EXPECT_EQ(sharp.state.renderer, rig.renderer());
    // 1000 / 320 is 3.125, so the target is three times the source, 960x600, and the rest of the
    // enlargement happens in the copy to the window.
    EXPECT_EQ(sharp.state.width, 960);
    EXPECT_EQ(sharp.state.height, 600);
    // The middle of every 3.125-pixel block shows its source pixel exactly.
    const FrameBuffer out = read_output(rig.renderer());
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Source pixel 0 is looked up at column 1 and pixel 319 at 998. The middle of a block
            // is far enough from its edges that the smoothing of the last step does not reach it.
            const int ox = static_cast<int>((x + 0.5) * 3.125);
            const int oy = static_cast<int>((y + 0.5) * 3.125);
            const std::uint8_t* got = &out.pixels[(static_cast<std::size_t>(oy) * 1000 + ox) * 4];
            const std::uint8_t* want = &frame.pixels[(static_cast<std::size_t>(y) * 320 + x) * 4];
            if (std::memcmp(got, want, 3) != 0) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
    // The same size again reuses the target; a new size replaces it.
    SDL_Texture* cached = sharp.state.target;
    show_texture(sharp.state, rig.renderer(), texture, nullptr);
    EXPECT_EQ(sharp.state.target, cached);
    // 700 / 320 is 2.1875 and 430 / 200 is 2.15, so the factor drops to 2 and the target becomes
    // 640x400.
    const SDL_Rect smaller{0, 0, 700, 430};
    show_texture(sharp.state, rig.renderer(), texture, &smaller);
    EXPECT_EQ(sharp.state.width, 640);
    EXPECT_EQ(sharp.state.height, 400);
    release_sharp_filter(sharp.state, rig.renderer());
    EXPECT_EQ(sharp.state.target, nullptr);
    EXPECT_EQ(sharp.state.renderer, nullptr);
    // Releasing drops the cached target and its owner but keeps the setting, so the next showing
    // can build a new target.
    EXPECT_TRUE(sharp.state.enabled);
    SDL_DestroyTexture(texture);
}

TEST(ShowTexture, SharpFilterCopiesPlainlyAtWholeFactorsAndWhenShrinking) {
    SdlRig rig(1280, 800);
    REQUIRE_RIG(rig);
    SharpOn sharp;
    const FrameBuffer frame = random_frame(320, 200, 5);
    SDL_Texture* texture = frame_texture(rig.renderer(), frame);
    // 1280x800 is exactly four times the source, so a plain copy is already exact and no target is
    // made.
    show_texture(sharp.state, rig.renderer(), texture, nullptr);
    EXPECT_EQ(sharp.state.target, nullptr);
    EXPECT_EQ(first_difference(read_output(rig.renderer()), scaled_by(frame, 4)), "");
    // 200x125 is smaller than the source, so there is no whole factor to enlarge by.
    const SDL_Rect tiny{0, 0, 200, 125};
    show_texture(sharp.state, rig.renderer(), texture, &tiny);
    EXPECT_EQ(sharp.state.target, nullptr);
    SDL_DestroyTexture(texture);
}

// An SDL texture belongs to the renderer that made it. When the state moves to another renderer it
// must forget the old target, not destroy it, because the owner may already be gone; SDL frees a
// renderer's textures along with it.
TEST(ShowTexture, TargetOfAnotherRendererIsNotDestroyedThroughThisOne) {
    SdlRig first(1000, 625);
    SdlRig second(1000, 625);
    REQUIRE_RIG(first);
    REQUIRE_RIG(second);
    // Declared after both rigs, so its release runs before either renderer is destroyed.
    SharpOn sharp;
    const FrameBuffer frame = random_frame(320, 200, 3);
    SDL_Texture* a = frame_texture(first.renderer(), frame);
    SDL_Texture* b = frame_texture(second.renderer(), frame);
    show_texture(sharp.state, first.renderer(), a, nullptr);
    SDL_Texture* old_target = sharp.state.target;
    ASSERT_NE(old_target, nullptr);
    show_texture(sharp.state, second.renderer(), b, nullptr);
    EXPECT_EQ(sharp.state.renderer, second.renderer());
    EXPECT_NE(sharp.state.target, old_target);
    int w = 0;
    // A query that succeeds with the old width of 960 shows that the texture was left alone.
    EXPECT_EQ(SDL_QueryTexture(old_target, nullptr, nullptr, &w, nullptr), 0)
        << "the old target must live on";
    EXPECT_EQ(w, 960);
    // Releasing for a renderer that no longer owns the cache changes nothing.
    release_sharp_filter(sharp.state, first.renderer());
    // The release compares the given renderer with the stored owner, so a late call for the first
    // one cannot take away the second one's target.
    EXPECT_EQ(sharp.state.renderer, second.renderer());
    SDL_DestroyTexture(a);
    SDL_DestroyTexture(b);
}

TEST(UploadNativeFrame, ClassicAndUpscaledUploadsAgreeWithTheUpscaler) {
    quorlix::enhance::UpscaleStats stats;
    for (const int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        SdlRig rig(320 * scale, 200 * scale);
        REQUIRE_RIG(rig);
        const FrameBuffer frame = random_frame(320, 200, 21, 4);
        // The texture must already have the upscaled size, 320 * scale by 200 * scale; the upload
        // only fills it.
        SDL_Texture* texture = SDL_CreateTexture(rig.renderer(), SDL_PIXELFORMAT_ABGR8888,
                                                 SDL_TEXTUREACCESS_STREAMING, 320 * scale, 200 * scale);
        ASSERT_NE(texture, nullptr);
        upload_native_frame(texture, frame, scale, "smooth", stats);
        show_texture(rig.services().sharp, rig.renderer(), texture, nullptr);
        FrameBuffer expected = frame;
        // At scale 1 the frame's bytes go up unchanged. From 2 on they pass through the upscaler,
        // which returns bare bytes, so the width and height are set by hand.
        if (scale >= 2) {
            expected.width = 320 * scale;
            expected.height = 200 * scale;
            expected.pixels =
                test::byte_copy(enhance::upscale_rgba(frame.pixels, 320, 200, scale, "smooth", stats));
        }
        EXPECT_EQ(first_difference(read_output(rig.renderer()), expected), "");
        SDL_DestroyTexture(texture);
    }
    SdlRig rig(640, 400);
    REQUIRE_RIG(rig);
    SDL_Texture* texture =
        SDL_CreateTexture(rig.renderer(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, 640, 400);
    // The profile name is looked up only when the frame is upscaled, here at scale 2, and an
    // unknown one throws and is not replaced by a default.
    EXPECT_THROW(upload_native_frame(texture, make_frame(320, 200), 2, "no-such-profile", stats),
                 std::invalid_argument);
    SDL_DestroyTexture(texture);
}

TEST(LogicalScaling, OffForTheScopeAndBackAfterwards) {
    SdlRig rig(640, 400);
    REQUIRE_RIG(rig);
    SDL_RenderSetLogicalSize(rig.renderer(), 320, 200);
    int w = 0;
    int h = 0;
    {
        // The constructor turns the logical size off and the destructor puts back the one it
        // found, 320x200 here. Inside the scope, drawing is in output pixels.
        const LogicalScalingOff off(rig.renderer());
        SDL_RenderGetLogicalSize(rig.renderer(), &w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
    SDL_RenderGetLogicalSize(rig.renderer(), &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    { const LogicalScalingOff off(rig.renderer(), LogicalDims{640, 480}); }
    // A size passed to the constructor replaces the remembered one: the scope ends with 640x480,
    // not with the 320x200 it started from.
    SDL_RenderGetLogicalSize(rig.renderer(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    { const LogicalScalingOff off(rig.renderer(), LogicalDims{0, 0}); }
    // Passing 0x0 is a real choice too: the logical size stays off instead of going back to
    // 640x480.
    SDL_RenderGetLogicalSize(rig.renderer(), &w, &h);
    EXPECT_EQ(w, 0);
}

// Fields not set here are zero, among them the window ID and the repeat flag.
SDL_Event key_down(SDL_Keycode key, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

TEST(ScreenEvents, QuitEndsThePollAndLeavesTheRestQueued) {
    SdlRig rig(64, 40);
    REQUIRE_RIG(rig);
    // Creating the window queues events of its own; they are removed so that the counts below see
    // only what the test pushes.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    SDL_Event key = key_down(SDLK_a, 0);
    SDL_PushEvent(&key);
    // The poll returns false at the quit event and stops there, so the key pushed after it is
    // still waiting.
    EXPECT_FALSE(poll_screen_events(rig.window()));
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN), 1);
    EXPECT_TRUE(poll_screen_events(nullptr));
    // With no quit in the queue the poll runs to the end and returns true, leaving nothing behind.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
}

TEST(ScreenEvents, AltEnterTogglesDesktopFullscreen) {
    SdlRig rig(64, 40);
    REQUIRE_RIG(rig);
    auto fullscreen = [&] {
        // The desktop fullscreen flag consists of more than one bit and shares one with ordinary
        // fullscreen, so the whole mask is compared; a test for non-zero would accept both.
        return (SDL_GetWindowFlags(rig.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
               SDL_WINDOW_FULLSCREEN_DESKTOP;
    };
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Enter without Alt is taken from the queue but toggles nothing.
    SDL_Event plain = key_down(SDLK_RETURN, 0);
    SDL_PushEvent(&plain);
    EXPECT_TRUE(poll_screen_events(rig.window()));
    EXPECT_FALSE(fullscreen());
    // The keypad's Enter and the right Alt count as well as the main Enter with the left Alt used
    // below.
    SDL_Event keypad = key_down(SDLK_KP_ENTER, KMOD_RALT);
    SDL_PushEvent(&keypad);
    EXPECT_TRUE(poll_screen_events(rig.window()));
    EXPECT_TRUE(fullscreen());
    SDL_Event back = key_down(SDLK_RETURN, KMOD_LALT);
    SDL_PushEvent(&back);
    EXPECT_TRUE(poll_screen_events(rig.window()));
    EXPECT_FALSE(fullscreen());
    // Without a window nothing is toggled, the queue is only emptied.
    SDL_Event again = key_down(SDLK_RETURN, KMOD_LALT);
    SDL_PushEvent(&again);
    EXPECT_TRUE(poll_screen_events(nullptr));
    EXPECT_FALSE(fullscreen());
}

}  // namespace
}  // namespace quorlix::presentation
