// The win ending on a hidden window: every presented picture of the rise
// against the scene composed afresh, the pacings' frames and waits, the key
// wait, the Enhanced fade with the music gain, the switches and the messages
// for missing pictures.
#include "presentation/screens/win_ending.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "enhance/upscale.h"
#include "formats/pc1.h"
#include "presentation/audio/sdl_audio.h"
#include "presentation/render/sprite_blit.h"
#include "presentation/screens/fade.h"
#include "tests/presentation/audio/audio_test_support.h"
#include "tests/presentation/level/level_fixture.h"
#include "tests/presentation/screens/end_screen_fixture.h"
#include "tests/support/byte_copy.h"
#include "tests/support/mat_writer.h"
#include "tests/support/pc1_writer.h"
#include "tests/support/png_io.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

using test::ScopedEnv;
using testing::EndScreenTest;
using testing::fixture_folder;
using testing::push_key;
using testing::push_key_press;
using testing::push_quit;

// Music goes to the opl player with no_device set and fake backends behind it, so the tests can
// look at the player object and the fade gain directly.
std::unique_ptr<SdlAudio> opl_audio(bool unthrottled = false) {
    AudioSetup setup;
    setup.music_device = "opl";
    setup.no_device = true;
    setup.unthrottled = unthrottled;
    return std::make_unique<SdlAudio>(setup,
                                      test::fake_backends(false, false, std::make_shared<test::FakePorts>()));
}

// Built once from the fixture game's own files, apart from the loading that show_win_ending does,
// so the expected pictures don't depend on the code under test. The static keeps the returned
// reference valid for the whole run.
const WinEndingScene& fixture_scene() {
    static const WinEndingScene scene = [] {
        const test::FixtureGame& game = testing::base_game();
        const formats::Pc1Image image = formats::parse_pc1(game.find("COOL3.PC1")->plain);
        WinEndingScene s;
        s.background = pc1_frame(image);
        s.caveman = formats::load_mat_sprites(game.find("COOL2.MAT")->plain, "COOL2.MAT").at(0);
        s.palette = image.palette;
        return s;
    }();
    return scene;
}

// The scene with the caveman at y, composed whole without the canvas.
std::vector<std::uint8_t> expected_picture(int y, int scale = 1, const std::string& profile = "native") {
    quorlix::enhance::UpscaleStats stats;
    const WinEndingScene& scene = fixture_scene();
    if (scale == 1) {
        // Drawn on a copy, because the shared scene has to keep its background without a caveman.
        FrameBuffer frame = scene.background;
        blit_sprite(frame, scene.caveman, scene.palette, 64, y, false);
        return frame.pixels;
    }
    enhance::UpscaleStats cache_stats;
    enhance::HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    std::vector<std::uint8_t> pixels =
        test::byte_copy(enhance::upscale_rgba(scene.background.pixels, 320, 200, scale, profile, stats));
    // The target only points at the pixels and the cache; both are locals that outlive the blit.
    // The sprite's position stays in unscaled coordinates, 64 and y, and target.scale carries it
    // to the larger picture.
    RenderTarget target;
    target.pixels = pixels.data();
    target.width = 320 * scale;
    target.height = 200 * scale;
    target.scale = scale;
    target.cache = &cache;
    target.scaler = &profile;
    blit_sprite(target, scene.caveman, scene.palette, 64.0F, static_cast<float>(y), false);
    return pixels;
}

std::vector<std::uint8_t> black_picture(int scale = 1) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(320 * scale * 200 * scale) * 4, 0);
    // Black is opaque: the colour bytes stay 0 and each fourth byte, the alpha, is 255.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return pixels;
}

// Runs the ending on the base fixture's window and fake clock. A test steers it through
// on_present, called with the number of presents so far, counting from 1: n == 63 is the last
// frame of a whole rise, which frames holds at index 62. Events pushed there are waiting when the
// ending next looks for input.
class WinEnding : public EndScreenTest {
protected:
    // No developer switch of the ending is set unless a test sets it.
    ScopedEnv skip_{"QUORLIX_ENDING_SKIP", std::nullopt};
    ScopedEnv shot_{"QUORLIX_ENDING_SHOT", std::nullopt};
    ScopedEnv shot_frame_{"QUORLIX_ENDING_SHOT_FRAME", std::nullopt};
    ScopedEnv subframes_{"QUORLIX_SMOOTH_SUBFRAMES", std::nullopt};
    // Without vsync a smooth run takes the timer pacing, three sub-frames a step, which keeps its
    // number of frames fixed.
    ScopedEnv no_vsync_{"QUORLIX_NO_VSYNC", "1"};

    // Returns the quit flag, which is set by a closed window and also by a saved shot. The
    // switches are read anew on each call, so a test has to set its ScopedEnv before calling.
    bool run(SdlAudio* audio = nullptr, bool smooth = false, bool enhanced = false, int scale = 1,
             const std::string& profile = "native", const std::string& dir = fixture_folder().string()) {
        bool quit = false;
        show_win_ending(dir, audio, window_, services_, scale, profile, smooth, enhanced, quit,
                        presentation::read_dev_switches(), clock());
        return quit;
    }

    // Presses and releases a key once the rise has shown its last frame.
    void key_after_rise(int rise_frames = 63) {
        // The count is captured by value, since the callback runs long after this function has
        // returned.
        on_present = [rise_frames](int n) {
            if (n == rise_frames) push_key_press(SDLK_x);
        };
    }
};

TEST_F(WinEnding, ClassicRiseShowsEveryPositionThenWaitsForAKeyAndGoesBlack) {
    open(1);
    read_back = true;
    key_after_rise();
    EXPECT_FALSE(run());
    // The 63 positions and the black end picture. Only the rise frames wait on the clock, hence 63
    // delays for 64 presents.
    ASSERT_EQ(presents, 64);
    EXPECT_EQ(fake_clock.delays, std::vector<std::uint32_t>(63, 55));
    const std::vector<int> ys = rise_positions();
    for (std::size_t i = 0; i < ys.size(); ++i)
        EXPECT_EQ(frames[i], expected_picture(ys[i])) << "y " << ys[i];
    EXPECT_EQ(frames.back(), black_picture());
}

// Skipping at step n shows steps 0 to n - 1 and then the black picture without a key wait, so "10"
// makes 11 presents. Text that is not a number leaves the rise whole, and it then waits for the
// key as usual.
TEST_F(WinEnding, TheSkipSwitchCutsTheRiseShortAtItsStep) {
    const std::vector<std::tuple<const char*, int>> cases = {
        {"0", 0}, {"10", 10}, {"62", 62}, {"abc", 63}, {"", 63}};
    open(1);
    for (const auto& [value, rise_frames] : cases) {
        const ScopedEnv skip("QUORLIX_ENDING_SKIP", value);
        // The key is tied to the count reaching 63, so the count has to start again for each case.
        presents = 0;
        key_after_rise();  // only the whole rise waits for it
        guard_against_waiting();
        EXPECT_FALSE(run()) << value;
        EXPECT_EQ(presents, rise_frames + 1) << value;
        // The guard's timer is taken away before the next case, or it could still go off in the
        // middle of it.
        SDL_RemoveTimer(guard_);
        guard_ = 0;
    }
}

TEST_F(WinEnding, BackDuringTheRiseGoesStraightToTheEnd) {
    open(1);
    read_back = true;
    on_present = [](int n) {
        if (n == 5) push_key(SDLK_ESCAPE);
    };
    guard_against_waiting();
    EXPECT_FALSE(run());
    // Five rise frames and the black picture: the press that ended the rise also does away with
    // the key wait.
    ASSERT_EQ(presents, 6);
    EXPECT_EQ(frames.back(), black_picture());
}

TEST_F(WinEnding, ClosingTheWindowStopsTheEndingAndAsksToQuit) {
    open(1);
    on_present = [](int n) {
        if (n == 20) push_quit();
    };
    EXPECT_TRUE(run(nullptr, false, true));
    // No fade frame and no black picture follow a closed window.
    EXPECT_EQ(presents, 20);

    // In the wait for a key; a key released that was pressed before the
    // wait does not end it.
    presents = 0;
    on_present = [](int n) {
        if (n == 63) {
            // The false makes this a release without a press. Had it ended the wait, the fade
            // would have begun and the count could pass 63.
            push_key(SDLK_x, KMOD_NONE, false);
            push_quit();
        }
    };
    EXPECT_TRUE(run(nullptr, false, true));
    EXPECT_EQ(presents, 63);

    // In the fade.
    presents = 0;
    on_present = [](int n) {
        if (n == 63) push_key_press(SDLK_x);
        if (n == 70) push_quit();
    };
    EXPECT_TRUE(run(nullptr, false, true));
    // The fade looks for events as well: it stops after its seventh frame, 63 + 7.
    EXPECT_EQ(presents, 70);
}

TEST_F(WinEnding, AltReturnInTheWaitTogglesFullscreenAndWaitsOn) {
    open(1);
    on_present = [](int n) {
        if (n == 63) {
            // Both keys are queued during the last rise frame and taken in order: Alt+Return
            // switches the window, then Escape ends the wait and the black picture follows.
            push_key(SDLK_RETURN, KMOD_LALT);
            push_key(SDLK_ESCAPE);
        }
    };
    EXPECT_FALSE(run());
    EXPECT_EQ(presents, 64);
    EXPECT_TRUE(fullscreen());
}

TEST_F(WinEnding, EnhancedEndFadesFiftyFiveFramesWithTheMusicGain) {
    open(1);
    read_back = true;
    const std::unique_ptr<SdlAudio> audio = opl_audio();
    const OplMusicPlayer* before = audio->opl.get();
    std::vector<float> gains;
    on_present = [&](int n) {
        // The gain is sampled at each present, so gains and frames share their indexes and picture
        // and sound can be compared frame by frame.
        gains.push_back(audio->fade_gain.load());
        if (n == 63) push_key_press(SDLK_x);
    };
    EXPECT_FALSE(run(audio.get(), false, true));
    // The player object has been replaced, which shows that a new song was started.
    EXPECT_NE(audio->opl.get(), before);  // the ending's song
    ASSERT_EQ(presents, 63 + 55);
    // Fade frame i is present 64 + i, at index 63 + i. Its gain is already set when the picture is
    // shown.
    for (int i = 0; i < 55; ++i) EXPECT_EQ(gains[static_cast<std::size_t>(63 + i)], ending_fade_gain(i)) << i;
    EXPECT_EQ(gains[62], 1.0F);
    // The gain is left at 0 after the ending, so whoever plays music next has to raise it again.
    EXPECT_EQ(audio->fade_gain.load(), 0.0F);
    const std::vector<std::uint8_t>& last = frames[62];
    std::vector<std::uint8_t> half;
    fade_rgba(half, last, 0.5);
    // The first fade frame has darkness 0 and equals the last rise picture; frame 27 of 0 to 54 is
    // the exact middle.
    EXPECT_EQ(frames[63], last);
    EXPECT_EQ(frames[63 + 27], half);
    EXPECT_EQ(frames.back(), black_picture());
    // 18 frames a second from the fade's start: the last wait ends 3055 ms on.
    EXPECT_EQ(fake_clock.now, 63U * 55U + 3055U);
}

// Each checked frame is compared with a picture composed from scratch, so a trace of the caveman
// left at an earlier position would show up. At scale 2 the indexes 0, 1, 30 and 62 stand for y
// 198, 196, 138 and 74.
TEST_F(WinEnding, HdRiseUploadsOnlyWhatChangedAndMatchesAWholeComposition) {
    open(2);
    read_back = true;
    key_after_rise();
    EXPECT_FALSE(run(nullptr, false, true, 2, "retro"));
    ASSERT_EQ(presents, 63 + 55);
    const std::vector<int> ys = rise_positions();
    for (const std::size_t i : {0UL, 1UL, 30UL, 62UL})
        EXPECT_EQ(frames[i], expected_picture(ys[i], 2, "retro")) << i;
    EXPECT_EQ(frames.back(), black_picture(2));
}

TEST_F(WinEnding, TheShotSwitchSavesTheNamedStepAndEndsWithoutWaiting) {
    struct Case {
        bool smooth;
        int presents;
        int y;
    };
    // Timer sub-frames: the sixth step's first one lies a third of the way
    // from 190 to 188, which rounds to 190.
    for (const Case& c : {Case{false, 5, 188}, Case{true, 15, 190}}) {
        open(1);
        const test::TempDir dir;
        const std::string path = (dir / "ending.png").string();
        const ScopedEnv shot("QUORLIX_ENDING_SHOT", path.c_str());
        const ScopedEnv frame("QUORLIX_ENDING_SHOT_FRAME", "5");
        presents = 0;
        // The fake clock keeps adding to its list, so the first case's delays have to go before
        // the second is counted.
        fake_clock.delays.clear();
        // Saving the shot reports quit, which ends the run without the key wait or the fade.
        EXPECT_TRUE(run(nullptr, c.smooth, true));
        EXPECT_EQ(presents, c.presents);
        EXPECT_EQ(fake_clock.delays.size(), static_cast<std::size_t>(c.presents));
        const std::optional<test::RgbaImage> saved = test::read_png(path);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->pixels, expected_picture(c.y)) << c.smooth;
        // Called by hand so that open can set up the window afresh for the second case. The test
        // framework calls it once more at the end, so TearDown has to stand being repeated.
        TearDown();
    }
}

// While a shot is asked for, the key wait is left out even if the rise has no such step; otherwise
// an unattended run would hang. No key is pushed here, and the guard is there in case the wait
// comes back.
TEST_F(WinEnding, AShotStepTheRiseNeverReachesNeverWaitsForAKey) {
    struct Case {
        bool enhanced;
        const char* frame;
        int presents;
        bool saved;
    };
    const std::vector<Case> cases = {
        {true, "100", 63 + 55, false},  // the fade has no frame 100
        {false, "100", 63, true},       // the Classic end saves its black frame
        {false, "-1", 63, true},
    };
    open(1);
    for (const Case& c : cases) {
        const test::TempDir dir;
        const std::string path = (dir / "ending.png").string();
        const ScopedEnv shot("QUORLIX_ENDING_SHOT", path.c_str());
        const ScopedEnv frame("QUORLIX_ENDING_SHOT_FRAME", c.frame);
        presents = 0;
        guard_against_waiting();
        // The result and the file go together: quit is reported only when a picture was saved. In
        // the Enhanced case the whole fade plays and the run ends normally.
        EXPECT_EQ(run(nullptr, false, c.enhanced), c.saved) << c.frame;
        // The Classic black picture is saved in place of being presented, which leaves the 63 rise
        // frames.
        EXPECT_EQ(presents, c.presents) << c.frame;
        EXPECT_EQ(std::filesystem::exists(path), c.saved) << c.frame;
        if (c.saved) {
            const std::optional<test::RgbaImage> saved = test::read_png(path);
            ASSERT_TRUE(saved.has_value());
            EXPECT_EQ(saved->pixels, black_picture());
        }
        SDL_RemoveTimer(guard_);
        guard_ = 0;
    }
}

// The shot number counts rise steps first and fade frames afterwards. With the rise skipped at
// step 0, number 3 can only be met in the fade.
TEST_F(WinEnding, WithTheRiseSkippedTheShotTakesTheFadeFrame) {
    open(1);
    const test::TempDir dir;
    const std::string path = (dir / "fade.png").string();
    const ScopedEnv skip("QUORLIX_ENDING_SKIP", "0");
    const ScopedEnv shot("QUORLIX_ENDING_SHOT", path.c_str());
    const ScopedEnv frame("QUORLIX_ENDING_SHOT_FRAME", "3");
    EXPECT_TRUE(run(nullptr, false, true));
    EXPECT_EQ(presents, 3);  // fade frames 0, 1 and 2; the fourth is saved
    const std::optional<test::RgbaImage> saved = test::read_png(path);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->pixels, black_picture());  // nothing was drawn to fade
}

TEST_F(WinEnding, MissingPicturesAreReportedAndTheSongIsStillFaded) {
    const auto replace = [](const std::string& name, const test::Bytes& bytes) {
        // Name and bytes are copied into the returned function, which is kept in the table and
        // runs after these arguments are gone.
        return [name, bytes](test::FixtureGame& g) {
            for (auto& a : g.archives)
                for (auto& m : a.members)
                    if (m.name == name) m.plain = bytes;
        };
    };
    // A valid picture in all but its width, 256 where the ending needs 320, so that the width
    // check is what refuses it.
    const test::Pc1Picture narrow{256, 200, 4, test::vga_palette({{0, 0, 0}}),
                                  std::vector<std::uint8_t>(256 * 200, 0)};
    const std::vector<std::tuple<std::string, std::function<void(test::FixtureGame&)>>> cases = {
        {"ending: assets missing (COOL3.PC1 / COOL2.MAT not in FILESA.VGA)\n",
         [](test::FixtureGame& g) { testing::remove_member(g, "COOL3.PC1"); }},
        {"ending: assets missing (COOL3.PC1 / COOL2.MAT not in FILESA.VGA)\n",
         [](test::FixtureGame& g) { testing::remove_member(g, "COOL2.MAT"); }},
        {"ending: COOL3.PC1 unexpected width\n", replace("COOL3.PC1", test::pc1_file(narrow, true))},
        {"ending: COOL2.MAT has no sprites\n", replace("COOL2.MAT", test::mat_sheet({}))},
    };
    open(1);
    for (const auto& [message, change] : cases) {
        const test::TempDir dir;
        // Each case gets its own changed copy of the game, leaving the shared fixture as it was
        // for the other tests.
        testing::write_changed_game(dir.path(), change);
        const std::unique_ptr<SdlAudio> audio = opl_audio(true);  // the music fade
        const OplMusicPlayer* before = audio->opl.get();
        presents = 0;
        ::testing::internal::CaptureStderr();
        const bool quit = run(audio.get(), false, true, 1, "native", dir.path().string());
        // The whole of stderr is compared, so exactly one message may appear for each fault.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), message);
        // A missing picture counts as a finished ending and not as a request to quit; nothing is
        // presented.
        EXPECT_FALSE(quit);
        EXPECT_EQ(presents, 0);
        EXPECT_NE(audio->opl.get(), before);
        // The song was started and then faded right down, so the caller finds the same silence as
        // after a full ending.
        EXPECT_EQ(audio->fade_gain.load(), 0.0F);
    }
}

}  // namespace
}  // namespace quorlix::presentation
