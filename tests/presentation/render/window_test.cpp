/*
 * Checks how a window is sized, started, given a renderer and an icon, and switched to fullscreen.
 * The cases for sizes, driver lists, renderer flags, report lines and number parsing call plain
 * functions with made-up input and need no display. The cases that create windows start SDL video
 * through the test rig first and then ask SDL what it got. Messages on stdout and stderr count as
 * results, so they are captured and compared as text. The driver tests stop video before they
 * start it, because SDL picks its driver only at start.
 */
#include "presentation/render/window.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "presentation/base/base_dir.h"
#include "tests/presentation/render/sdl_rig.h"
#include "tests/support/scoped_env.h"

namespace quorlix::presentation {
namespace {

using test::ScopedEnv;

// Builds a spec from the picture size and aspect, leaving each other field at its default. A test
// that needs a forced size, vsync or the software renderer sets that field afterwards.
WindowSpec spec_of(int width, int height, const std::string& aspect = "keep") {
    WindowSpec spec;
    spec.width = width;
    spec.height = height;
    spec.aspect = aspect;
    return spec;
}

// The scale is the largest whole factor at which both sides fit the area, and at least 1. For
// 640x400 in 2560x1415, the width allows 4 and the height 3, so the scale is 3 and the window
// 1920x1200. Widescreen then keeps that height and widens: 3440/1440 times 1200 rounds to 2867,
// and the 2.8 limit gives 3360. In each display the first pair is the area used for the scale and
// aspect, the second the usable bounds that limit a widened window.
TEST(WindowSize, WholeMultiplesOfThePictureInTheUsableArea) {
    struct Case {
        WindowSpec spec;
        DisplayArea display;
        WindowSize expected;
    };
    // Forced sizes replace the window's sides but not the scale, which still comes from the
    // display: 5120x1440 gives 3 for a 1000x700 window.
    WindowSpec forced = spec_of(640, 400, "widescreen");
    forced.window_width = 1000;
    forced.window_height = 700;
    WindowSpec forced_height = spec_of(640, 400);
    // Each side is forced by itself. Here the width stays at the computed 1920 while the height
    // becomes 555.
    forced_height.window_height = 555;
    const Case cases[] = {
        {spec_of(640, 400), {2560, 1415, 2560, 1415}, {1920, 1200, 3}},
        // Less than twice: the picture's own size, even beyond the area.
        {spec_of(640, 400), {1000, 700, 1000, 700}, {640, 400, 1}},
        {spec_of(1920, 1200), {1280, 720, 1280, 720}, {1920, 1200, 1}},
        // No display area at all: scale 1.
        {spec_of(320, 200), {0, 0, 0, 0}, {320, 200, 1}},
        {spec_of(640, 400, "4:3"), {2560, 1415, 2560, 1415}, {1920, 1200, 3}},
        // Widescreen: the display's aspect, at most 2.8, within the usable width.
        {spec_of(400, 400, "widescreen"), {3440, 1440, 3440, 1440}, {2867, 1200, 3}},
        {spec_of(400, 400, "widescreen"), {5120, 1440, 5120, 1440}, {3360, 1200, 3}},
        {spec_of(640, 400, "widescreen"), {3440, 1440, 3440, 1440}, {2867, 1200, 3}},
        // Narrower display than the picture's aspect: the base width.
        {spec_of(640, 400, "widescreen"), {1280, 1024, 1280, 1024}, {1280, 800, 2}},
        // A wide width beyond the usable width: the usable width, or the base when that is smaller.
        {spec_of(640, 400, "widescreen"), {2000, 1000, 1500, 400}, {1500, 800, 2}},
        {spec_of(640, 400, "widescreen"), {2000, 1000, 1000, 300}, {1280, 800, 2}},
        // The usable bounds unreadable the second time: the base width.
        {spec_of(640, 400, "widescreen"), {2000, 1000, 0, 0}, {1280, 800, 2}},
        {forced, {5120, 1440, 5120, 1440}, {1000, 700, 3}},
        {forced_height, {2560, 1415, 2560, 1415}, {1920, 555, 3}},
    };
    for (const Case& c : cases) {
        // The trace names the area but not the usable bounds, so the three 2000x1000 widescreen
        // cases share one label. The expected size printed on a failure tells them apart.
        SCOPED_TRACE(std::to_string(c.spec.width) + "x" + std::to_string(c.spec.height) + " " +
                     c.spec.aspect + " on " + std::to_string(c.display.area_width) + "x" +
                     std::to_string(c.display.area_height));
        EXPECT_EQ(scaled_window_size(c.spec, c.display), c.expected);
    }
}

// The names that remain keep the order in which they were given, which is the order to try them
// in. Of the six, dummy, evdev and offscreen are dropped.
TEST(VideoStart, FallbackSkipsTheHeadlessDrivers) {
    const std::string compiled[] = {"x11", "wayland", "dummy", "evdev", "kmsdrm", "offscreen"};
    EXPECT_EQ(fallback_video_drivers(compiled), (std::vector<std::string>{"x11", "wayland", "kmsdrm"}));
}

TEST(VideoStart, NoDriverStartingNamesTheFirstFailure) {
    // A driver name that SDL does not know makes the first attempt fail, and clearing both display
    // variables takes away the X11 and Wayland servers the later attempts could reach.
    ScopedEnv driver("SDL_VIDEODRIVER", "no-such-driver");
    ScopedEnv display("DISPLAY", std::nullopt);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    test_render::stop_video();
    testing::internal::CaptureStderr();
    const bool started = init_sdl_video(0);
    const std::string err = testing::internal::GetCapturedStderr();
    // Another driver, such as kmsdrm on a machine with a console, may still start. The failure
    // text cannot be checked then, so the test is skipped.
    if (started) {
        test_render::stop_video();
        GTEST_SKIP() << "a real video driver started here: " << err;
    }
    const std::string first = "video: driver no-such-driver did not start (";
    // Searching backwards from position 0 can only match at the very start, so this is a
    // starts-with test: no other line may come before the message.
    ASSERT_EQ(err.rfind(first, 0), 0U) << err;
    const std::size_t end = err.find("); trying each\n");
    ASSERT_NE(end, std::string::npos) << err;
    // Cuts out the text between the opening bracket and the closing one. The last message must
    // repeat this same reason, which shows that later failures did not replace the first.
    const std::string reason = err.substr(first.size(), end - first.size());
    EXPECT_NE(reason.find("no-such-driver"), std::string::npos) << reason;
    EXPECT_NE(err.find("video: no driver started: " + reason + "\n"), std::string::npos) << err;
}

TEST(VideoStart, StartsTheDummyDriverAndSaysSo) {
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    test_render::stop_video();
    // The driver line goes to stdout, unlike the failure messages above, which go to stderr.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(init_sdl_video(0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "video: driver dummy\n");
    test_render::stop_video();
}

// There are three attempts in a fixed order, so a choice with fewer distinct steps repeats one:
// software without vsync gives the same flags twice. The last attempt is 0, which leaves the
// choice of renderer to SDL. Software with vsync first drops vsync alone and stays on the software
// renderer.
TEST(RendererChoice, AsAskedThenWithoutVsyncAndAccelerationThenNone) {
    using Flags = std::array<std::uint32_t, 3>;
    EXPECT_EQ(renderer_attempts(false, true),
              (Flags{SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC, 0, 0}));
    EXPECT_EQ(renderer_attempts(false, false), (Flags{SDL_RENDERER_ACCELERATED, 0, 0}));
    EXPECT_EQ(renderer_attempts(true, true),
              (Flags{SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC, SDL_RENDERER_SOFTWARE, 0}));
    EXPECT_EQ(renderer_attempts(true, false), (Flags{SDL_RENDERER_SOFTWARE, SDL_RENDERER_SOFTWARE, 0}));
}

TEST(RendererChoice, ReportLine) {
    SDL_RendererInfo info{};
    info.name = "opengl";
    info.flags = SDL_RENDERER_ACCELERATED;
    // Only the first num_texture_formats entries count. Later the count drops to 1 while ABGR8888
    // still stands in slot 1, and the report must turn to NO.
    info.num_texture_formats = 2;
    info.texture_formats[0] = SDL_PIXELFORMAT_ARGB8888;
    info.texture_formats[1] = SDL_PIXELFORMAT_ABGR8888;
    info.max_texture_width = 16384;
    info.max_texture_height = 8192;
    EXPECT_EQ(renderer_report(info),
              "renderer: opengl accel=1 vsync=0 max_tex=16384x8192 rgba32_native=yes\n");
    // SDL gives the name as a pointer. A null one has to print as a question mark and not reach
    // the string formatting.
    info.name = nullptr;
    info.flags = SDL_RENDERER_PRESENTVSYNC;
    info.num_texture_formats = 1;
    EXPECT_EQ(
        renderer_report(info),
        "renderer: ? accel=0 vsync=1 max_tex=16384x8192 rgba32_native=NO (SDL converts every upload)\n");
}

TEST(WindowIcon, TheCarriedIconIsASquareRgbaPicture) {
    const std::span<const std::uint8_t> png = window_icon_png();
    int w = 0;
    int h = 0;
    int channels = 0;
    // This reads only the header, so the size and channel count are checked without decoding the
    // pixels.
    ASSERT_EQ(stbi_info_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels), 1);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 1024);
    EXPECT_EQ(channels, 4);
}

// The decode started on its own thread and the one made on the spot give the
// pixels stb_image gives for the carried file.
TEST(WindowIcon, BothDecodesGiveStbImagesPixels) {
    const std::span<const std::uint8_t> png = window_icon_png();
    int w = 0;
    int h = 0;
    int channels = 0;
    // The last argument asks for four channels whatever the file holds, which gives w * h * 4
    // bytes. stb_image allocates them, and they must go back through stbi_image_free.
    stbi_uc* direct = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
    ASSERT_NE(direct, nullptr);
    const std::span<const std::uint8_t> expected(direct, static_cast<std::size_t>(w) * h * 4);
    // True decodes on a thread of its own, false on the spot. Both must give the same bytes.
    for (const bool background : {true, false}) {
        WindowIconDecode decode(background);
        const IconPixels& icon = decode.pixels();
        ASSERT_NE(icon.rgba, nullptr);
        EXPECT_EQ(icon.width, w);
        EXPECT_EQ(icon.height, h);
        // The icon's pixels come as a bare pointer without a length, so the expected span sets how
        // many bytes are compared.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), icon.rgba.get())) << background;
        // A second call has to return the same object, so a caller may keep the reference while
        // the decode object lives.
        EXPECT_EQ(&decode.pixels(), &icon) << "decoded once";
    }
    stbi_image_free(direct);
}

// White space on both sides and a leading plus are accepted, but anything else next to the digits
// spoils the whole text: 30x gives -1, not 30. The largest int, 2147483647, still passes, while
// 99999999999 does not fit and gives -1. Unset, empty and blank text give -1 as well.
TEST(AutoFullscreen, StrictWholeNumbers) {
    struct Case {
        const char* text;
        int tick;
    };
    const Case cases[] = {{"30", 30},
                          {" 30", 30},
                          {"30\n", 30},
                          {"+30 \t\r\n", 30},
                          {"30x", -1},
                          {"", -1},
                          {"   ", -1},
                          {"99999999999", -1},
                          {"x30", -1},
                          {nullptr, -1},
                          {"2147483647", 2147483647}};
    for (const Case& c : cases) {
        // A null char pointer must not be streamed, so the unset case prints a word of its own.
        EXPECT_EQ(auto_fullscreen_tick(c.text), c.tick) << (c.text != nullptr ? c.text : "(unset)");
    }
}

// An empty line means that the GPU path stays; any other text is the reason for scaling on the
// CPU. The rasteriser names match in any letter case and anywhere in the OpenGL string. LLVM alone
// must not match, since the radeonsi string of a real GPU carries it too. A missing or empty
// OpenGL string on an accelerated renderer changes nothing.
TEST(RendererChoice, SoftwareRasterisersAndUnacceleratedRenderersTakeTheCpuPath) {
    struct Case {
        const char* name;
        bool accelerated;
        const char* gl;
        const char* line;
    };
    const Case cases[] = {
        {"opengl", true, "llvmpipe (LLVM 15.0.6, 256 bits)",
         "display: OpenGL \"llvmpipe (LLVM 15.0.6, 256 bits)\" is a software rasteriser — cpu scaling\n"},
        {"opengles2", true, "Gallium 0.4 on softpipe",
         "display: OpenGL \"Gallium 0.4 on softpipe\" is a software rasteriser — cpu scaling\n"},
        {"opengl", true, "Google SwiftShader",
         "display: OpenGL \"Google SwiftShader\" is a software rasteriser — cpu scaling\n"},
        {"opengl", true, "LLVMPIPE", "display: OpenGL \"LLVMPIPE\" is a software rasteriser — cpu scaling\n"},
        {"software", false, nullptr, "display: renderer software is not accelerated — cpu scaling\n"},
        {nullptr, false, nullptr, "display: renderer ? is not accelerated — cpu scaling\n"},
        // A real GPU keeps its path, whatever it is called.
        {"opengl", true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", ""},
        {"opengl", true, "NVIDIA GeForce RTX 3060/PCIe/SSE2", ""},
        {"opengl", true, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", ""},
        {"opengl", true, "llvm", ""},
        {"direct3d11", true, nullptr, ""},
        {"metal", true, nullptr, ""},
        {"opengl", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gl != nullptr ? c.gl : "(none)");
        EXPECT_EQ(software_gpu_line(c.name, c.accelerated, c.gl), c.line);
    }
}

// The headless driver has no accelerated renderer: asked for one, the window
// comes back with SDL's software renderer, said once per run.
TEST(CreateWindow, AnUnacceleratedRendererIsTheCpuPathSaidOnce) {
    ASSERT_TRUE(test_render::start_video());
    WindowSpec spec = spec_of(640, 400);
    std::string said;
    // One flag serves both windows: it goes in false, and the first message sets it, which keeps
    // the second window silent.
    bool told = false;  // as the session's
    for (int n = 0; n < 2; ++n) {
        testing::internal::CaptureStderr();
        const ScaledWindow made = create_scaled_window(spec, nullptr, &told);
        // The output of both rounds is joined, so a message repeated for the second window would
        // show up as a doubled line in the final comparison.
        said += testing::internal::GetCapturedStderr();
        ASSERT_NE(made.renderer, nullptr) << SDL_GetError();
        SDL_RendererInfo info{};
        ASSERT_EQ(SDL_GetRendererInfo(made.renderer, &info), 0);
        EXPECT_STREQ(info.name, "software");
        // With this hint at 0, SDL does not put a 3D renderer behind the window surface.
        EXPECT_STREQ(SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION), "0");
        int lw = 0;
        int lh = 0;
        SDL_RenderGetLogicalSize(made.renderer, &lw, &lh);
        EXPECT_EQ(lw, 640);
        EXPECT_EQ(lh, 400);
        // The renderer goes before the window it draws to, here and in the other tests.
        SDL_DestroyRenderer(made.renderer);
        SDL_DestroyWindow(made.window);
    }
    EXPECT_EQ(said, "display: renderer software is not accelerated — cpu scaling\n");
    EXPECT_TRUE(told);
}

TEST(CreateWindow, ScaledWindowWithRendererAndLogicalSize) {
    ASSERT_TRUE(test_render::start_video());
    SDL_Rect usable{};
    // The expected size is computed from the bounds SDL reports, so the test does not depend on
    // the display size of the driver in use.
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    WindowSpec spec = spec_of(320, 200);
    spec.software = true;
    const ScaledWindow made = create_scaled_window(spec);
    ASSERT_NE(made.window, nullptr) << SDL_GetError();
    ASSERT_NE(made.renderer, nullptr) << SDL_GetError();
    const WindowSize expected = scaled_window_size(spec, {usable.w, usable.h, usable.w, usable.h});
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(made.window, &w, &h);
    EXPECT_EQ(w, expected.width);
    EXPECT_EQ(h, expected.height);
    EXPECT_STREQ(SDL_GetWindowTitle(made.window), "Quorlix");
    int lw = 0;
    int lh = 0;
    // The logical size stays that of the picture, whatever size the window has, so drawing code
    // can work in 320x200 coordinates.
    SDL_RenderGetLogicalSize(made.renderer, &lw, &lh);
    EXPECT_EQ(lw, 320);
    EXPECT_EQ(lh, 200);
    // Whole-number scaling together with the 0 quality hint, which means nearest pixel, keeps each
    // picture pixel a sharp square.
    EXPECT_TRUE(SDL_RenderGetIntegerScale(made.renderer));
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_RENDER_SCALE_QUALITY), "0");
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_APP_NAME), "Quorlix");
    EXPECT_TRUE(set_window_icon(made.window));
    EXPECT_FALSE(set_window_icon(made.window, IconPixels{})) << "no pixels, no icon";
    SDL_DestroyRenderer(made.renderer);
    SDL_DestroyWindow(made.window);
}

TEST(CreateWindow, RendererReportUnderFrameStatistics) {
    ASSERT_TRUE(test_render::start_video());
    WindowSpec spec = spec_of(640, 400, "4:3");
    spec.report_renderer = true;
    spec.software = true;
    spec.vsync = true;
    testing::internal::CaptureStderr();
    const ScaledWindow made = create_scaled_window(spec);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(made.renderer, nullptr) << SDL_GetError();
    // The match stops at the vsync field, so the report may show either value there.
    EXPECT_EQ(err.rfind("renderer: software accel=0 vsync=", 0), 0U) << err;
    int lw = 0;
    int lh = 0;
    SDL_RenderGetLogicalSize(made.renderer, &lw, &lh);
    EXPECT_EQ(lw, 640);
    // A 640 wide picture shown at 4:3 needs 640 * 3 / 4 = 480 lines. The 400 lines are stretched
    // by 1.2, which is why whole-number scaling has to be off here.
    EXPECT_EQ(lh, 480);
    EXPECT_FALSE(SDL_RenderGetIntegerScale(made.renderer));
    SDL_DestroyRenderer(made.renderer);
    SDL_DestroyWindow(made.window);
}

TEST(AutoFullscreen, SwitchesOnTheNamedTickOnly) {
    ASSERT_TRUE(test_render::start_video());
    test_render::SdlRig rig(320, 200);
    REQUIRE_RIG(rig);
    const OptionalText at = "30\n";
    // The null window comes with the matching tick, so the tick check alone cannot turn the call
    // away.
    maybe_auto_fullscreen(nullptr, 30, at);
    maybe_auto_fullscreen(rig.window(), 29, at);
    // The desktop fullscreen value is made of more than one bit. Masking and comparing with 0
    // shows that none is set, and the check after tick 30 requires the full value.
    EXPECT_EQ(SDL_GetWindowFlags(rig.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0U);
    maybe_auto_fullscreen(rig.window(), 30, at);
    EXPECT_EQ(SDL_GetWindowFlags(rig.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP,
              static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
}

// Both kinds of slash are cut from the end, in any mix, until one character is left, so the root
// stays a valid path. Null and empty text become a dot, the current directory.
TEST(BaseDir, TrailingSeparatorsGoOneByOne) {
    EXPECT_EQ(trim_base_path("/opt/quorlix/"), "/opt/quorlix");
    EXPECT_EQ(trim_base_path("/opt/quorlix//\\"), "/opt/quorlix");
    EXPECT_EQ(trim_base_path("C:\\Games\\quorlix\\"), "C:\\Games\\quorlix");
    EXPECT_EQ(trim_base_path("/"), "/");
    EXPECT_EQ(trim_base_path("//"), "/");
    EXPECT_EQ(trim_base_path(""), ".");
    EXPECT_EQ(trim_base_path(nullptr), ".");
    const std::string dir = sdl_base_dir();
    EXPECT_FALSE(dir.empty());
    // Only a path of a single character, the root, may end in a slash.
    EXPECT_TRUE(dir.size() == 1 || dir.back() != '/');
}

}  // namespace
}  // namespace quorlix::presentation
