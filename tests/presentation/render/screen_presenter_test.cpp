/*
 * Checks the presenter that shows full-screen pictures one frame at a time and tells its caller
 * whether to go on. Each call takes a frame, hands it to a present function with a flag for
 * showing it at once, and returns false when the screen should end, on a quit event or after the
 * eighth capture. ScreenRig supplies a real surface and a present function that records the flag.
 * The tests then compare the renderer's output, and the captured PNG files, with the frames that
 * went in.
 */
#include "presentation/render/screen_presenter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/presentation/render/sdl_rig.h"
#include "tests/support/png_io.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;
using test_render::first_difference;
using test_render::random_frame;
using test_render::read_output;
using test_render::SdlRig;

TEST(ScreenPresenter, RestOfTheFrameDelay) {
    // The rest is the frame's delay less the time already spent, 55 - 40 = 15. A late frame gets
    // 0, where a plain unsigned subtraction would wrap round to a huge wait.
    EXPECT_EQ(screen_frame_rest(40, 55), 15U);
    EXPECT_EQ(screen_frame_rest(60, 55), 0U);
    EXPECT_EQ(screen_frame_rest(55, 55), 0U);
    EXPECT_EQ(screen_frame_rest(0, 0), 0U);
}

TEST(ScreenPresenter, CaptureNamesKeepLongFolders) {
    EXPECT_EQ(capture_file_name("/tmp/caps", "loading", 7), "/tmp/caps/loading_007.png");
    // Six hundred characters would overrun a short fixed buffer; the name has to come back whole,
    // with its tag and number.
    const std::string folder = "/" + std::string(600, 'f');
    EXPECT_EQ(capture_file_name(folder, "tally", 0), folder + "/tally_000.png");
}

TEST(ScreenPresenter, CaptureGateSavesEightFramesThenEndsTheScreen) {
    SdlRig rig(64, 40);
    REQUIRE_RIG(rig);
    const TempDir dir;
    int count = 0;
    DumpNumbers dumps;
    // Without a folder nothing is captured: the screen goes on and the count stays where it was.
    EXPECT_TRUE(capture_gate_frame(rig.renderer(), nullptr, "loading", count, dumps));
    EXPECT_EQ(count, 0);
    const std::string folder = dir.path().string();
    for (int i = 0; i < 8; ++i) {
        // The eighth call (i is 7) still saves its frame, but returns false to end the screen.
        EXPECT_EQ(capture_gate_frame(rig.renderer(), folder.c_str(), "loading", count, dumps), i < 7) << i;
    }
    EXPECT_EQ(count, 8);
    EXPECT_FALSE(dumps.failure_said);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(fs::exists(dir / ("loading_00" + std::to_string(i) + ".png"))) << i;
    }
    EXPECT_FALSE(fs::exists(dir / "loading_008.png"));
}

// A screen presenter over a classic surface, presenting through a counting
// upload function like the level view's.
struct ScreenRig {
    // Declared before the surface and so destroyed after it: the surface must go while its window
    // and renderer still exist.
    SdlRig rig{320, 200};
    std::string profile = "native";
    std::unique_ptr<LevelSurface> surface;
    ScreenPresenter screen;
    std::vector<bool> calls;

    ScreenRig() {
        // Without a working rig the surface stays null and no present function is set, so each
        // test has to check the rig before it uses the screen.
        if (!rig.ok()) return;
        set_aspect_logical(rig.renderer(), 1, "keep");
        surface =
            std::make_unique<LevelSurface>(rig.services(), rig.window(), rig.renderer(), false, 1, "",
                                           profile, LogicalDims{320, 200}, presentation::read_dev_switches());
        screen.surface = surface.get();
        screen.frame_delay = 0;
        // The function keeps a pointer to this object, so a ScreenRig must stay where it was
        // built.
        screen.present = [this](const FrameBuffer& frame, bool now) {
            calls.push_back(now);
            surface->upload(frame.pixels, 320, LevelSurface::Res::native);
            show_texture(surface->services.sharp, surface->renderer, surface->texture, nullptr);
            // When the flag is false the picture is drawn but not yet shown, which leaves it in
            // the renderer to be captured first.
            if (now) SDL_RenderPresent(surface->renderer);
        };
    }
};

TEST(ScreenPresenter, PresentsEachFrameAndEndsOnQuit) {
    ScreenRig s;
    REQUIRE_RIG(s.rig);
    // A quit event left over from earlier would end the screen on its first frame.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const FrameBuffer frame = random_frame(320, 200, 61);
    const auto present = s.screen.fn();
    EXPECT_TRUE(present(frame));
    EXPECT_EQ(s.calls, std::vector<bool>{true});
    EXPECT_EQ(first_difference(read_output(s.rig.renderer()), frame), "");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(present(frame));
    EXPECT_EQ(s.calls.size(), 1U) << "a quit ends the screen before presenting";
}

TEST(ScreenPresenter, CapturesTheFrameBeforePresentingIt) {
    ScreenRig s;
    REQUIRE_RIG(s.rig);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const TempDir dir;
    const std::string folder = dir.path().string();
    s.screen.capture_folder = folder.c_str();
    s.screen.capture_tag = "tally";
    int frames = 0;
    bool go_on = true;
    // The limit of 20 keeps the test from running on if no capture ever ends the screen.
    while (go_on && frames < 20) {
        // Each round draws a different picture, so a stale capture or a repeated frame would show
        // as a difference.
        const FrameBuffer frame = random_frame(320, 200, 70 + static_cast<unsigned>(frames), 10);
        go_on = s.screen(frame);
        // What was captured is what was then presented, and it is the frame.
        const std::optional<test::RgbaImage> shot =
            test::read_png(dir / ("tally_00" + std::to_string(frames) + ".png"));
        ASSERT_TRUE(shot.has_value()) << frames;
        const FrameBuffer presented = read_output(s.rig.renderer());
        EXPECT_EQ(first_difference(FrameBuffer{shot->width, shot->height, shot->pixels}, presented), "");
        EXPECT_EQ(first_difference(presented, frame), "");
        ++frames;
    }
    EXPECT_EQ(frames, 8) << "the eighth capture ends the screen";
    // While capturing, every call passes false, because the picture is shown only after it has
    // been saved.
    EXPECT_EQ(s.calls, std::vector<bool>(8, false));
    EXPECT_EQ(s.screen.capture_count, 8);
}

TEST(ScreenPresenter, NoCaptureWithoutTheVariableAndNoSurfaceNeeded) {
    ScreenPresenter screen;
    int presented = 0;
    screen.frame_delay = 0;
    screen.capture_folder = nullptr;
    // A call with the flag set adds 1 and one without adds 100, so a total of 1 proves a single
    // call with the flag set.
    screen.present = [&](const FrameBuffer&, bool now) { presented += now ? 1 : 100; };
    ASSERT_TRUE(test_render::start_video());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_TRUE(screen(make_frame(320, 200)));
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(screen.capture_count, 0);
}

}  // namespace
}  // namespace quorlix::presentation
