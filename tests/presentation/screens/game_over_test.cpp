// The game-over screen on a hidden window: how many frames it shows, what
// ends it, its screenshot, its song and its messages for a missing picture.
#include "presentation/screens/game_over.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "enhance/upscale.h"
#include "formats/pc1.h"
#include "prepare/game_files.h"
#include "presentation/audio/sdl_audio.h"
#include "presentation/screens/fade.h"
#include "tests/presentation/audio/audio_test_support.h"
#include "tests/presentation/level/level_fixture.h"
#include "tests/presentation/screens/end_screen_fixture.h"
#include "tests/support/byte_copy.h"
#include "tests/support/mdi_writer.h"
#include "tests/support/pc1_writer.h"
#include "tests/support/png_io.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

using test::ScopedEnv;
using testing::EndScreenTest;
using testing::fixture_folder;
using testing::push_key;
using testing::push_quit;

// Builds audio whose songs go to the audio->opl player, which the tests can inspect. It asks for
// no device and gets fake ports, so no sound hardware is needed.
std::unique_ptr<SdlAudio> opl_audio(bool unthrottled = false) {
    AudioSetup setup;
    setup.music_device = "opl";
    setup.no_device = true;
    setup.unthrottled = unthrottled;
    return std::make_unique<SdlAudio>(setup,
                                      test::fake_backends(false, false, std::make_shared<test::FakePorts>()));
}

// The expected picture, decoded from the fixture game's own THEEND.PC1. The member has to exist
// there, because the result of find is dereferenced at once.
FrameBuffer game_over_picture() {
    return pc1_frame(formats::parse_pc1(testing::base_game().find("THEEND.PC1")->plain));
}

using GameOverScreen = EndScreenTest;

TEST_F(GameOverScreen, WithoutInputItShows144FramesOf55Milliseconds) {
    // Scale 1 makes the window 320 x 200, so the frames read back can be compared byte for byte
    // with the unscaled picture.
    open(1);
    read_back = true;
    bool quit = false;
    show_game_over_screen(fixture_folder(), nullptr, window_, services_, 1, "native", quit,
                          presentation::read_dev_switches().play.gameover_shot, clock());
    EXPECT_EQ(presents, 144);
    // One wait for each present, 144 * 55 = 7920 ms in all on the fake clock.
    EXPECT_EQ(fake_clock.delays, std::vector<std::uint32_t>(144, 55));
    EXPECT_FALSE(quit);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), game_over_picture().pixels);
    EXPECT_EQ(frames.back(), frames.front());  // the picture does not fade
}

// Escape at present 10 ends the screen before present 11 and leaves quit false. Enter with either
// Alt switches to full screen while the count runs on to 144. Plain Return and Space change
// nothing.
TEST_F(GameOverScreen, KeysDuringTheScreen) {
    struct Case {
        const char* what;
        SDL_Keycode key;
        Uint16 mod;
        int frames;
        bool fullscreen;
    };
    const std::vector<Case> cases = {
        {"back", SDLK_ESCAPE, KMOD_NONE, 10, false},
        {"alt+return", SDLK_RETURN, KMOD_LALT, 144, true},
        {"alt+keypad enter", SDLK_KP_ENTER, KMOD_RALT, 144, true},
        {"return", SDLK_RETURN, KMOD_NONE, 144, false},
        {"space", SDLK_SPACE, KMOD_NONE, 144, false},
    };
    open(1);
    for (const Case& c : cases) {
        // An earlier case may have left the window in full screen, which would spoil the check of
        // this one.
        SDL_SetWindowFullscreen(window_.window, 0);
        // The counter runs on across calls. Without the reset the second case would start at 11
        // and never send its key at present 10.
        presents = 0;
        // The key is pushed from within the present, so it is already waiting when the screen next
        // looks at its events.
        on_present = [&c](int n) {
            if (n == 10) push_key(c.key, c.mod);
        };
        bool quit = false;
        show_game_over_screen(fixture_folder(), nullptr, window_, services_, 1, "native", quit,
                              presentation::read_dev_switches().play.gameover_shot, clock());
        EXPECT_EQ(presents, c.frames) << c.what;
        EXPECT_EQ(fullscreen(), c.fullscreen) << c.what;
        EXPECT_FALSE(quit) << c.what;
    }
}

TEST_F(GameOverScreen, ClosingTheWindowEndsTheScreenAndAsksToQuit) {
    open(1);
    on_present = [](int n) {
        if (n == 5) push_quit();
    };
    bool quit = false;
    show_game_over_screen(fixture_folder(), nullptr, window_, services_, 1, "native", quit,
                          presentation::read_dev_switches().play.gameover_shot, clock());
    // No further frame follows the event, and unlike Escape it is passed on to the caller through
    // quit.
    EXPECT_EQ(presents, 5);
    EXPECT_TRUE(quit);
}

TEST_F(GameOverScreen, UnthrottledItPlaysTheSongWithoutWaitsAndFadesItAfterwards) {
    open(1);
    unthrottled = true;
    const std::unique_ptr<SdlAudio> audio = opl_audio(true);
    // Starts from a lowered gain, so the 1.0 seen at the first present can only come from the
    // screen setting it anew.
    audio->fade_gain = 0.25F;
    // Kept only to compare addresses, as the player it points to may be gone once the new song
    // starts.
    const OplMusicPlayer* before = audio->opl.get();
    std::vector<float> gains;
    // Samples the gain during each present, since after the call only the faded value is left.
    on_present = [&](int) { gains.push_back(audio->fade_gain.load()); };
    bool quit = false;
    show_game_over_screen(fixture_folder(), audio.get(), window_, services_, 1, "native", quit,
                          presentation::read_dev_switches().play.gameover_shot, clock());
    EXPECT_EQ(presents, 144);
    // This covers the frame waits and the closing fade of the song: neither of them waits on the
    // fake clock.
    EXPECT_TRUE(fake_clock.delays.empty());
    EXPECT_NE(audio->opl.get(), before);  // a new song started
    EXPECT_EQ(gains, std::vector<float>(144, 1.0F));
    EXPECT_EQ(audio->fade_gain.load(), 0.0F);
}

TEST_F(GameOverScreen, TheScreenshotSwitchSavesOneFrameAndStopsTheSongAtOnce) {
    quorlix::enhance::UpscaleStats stats;
    // Each pass opens a window at its own scale, and the saved file has to equal the picture
    // upscaled the same way, 640 x 400 for scale 2.
    for (const auto& [scale, profile] :
         std::vector<std::tuple<int, std::string>>{{1, "native"}, {2, "retro"}}) {
        open(scale);
        const test::TempDir dir;
        const std::string shot = (dir / "over.png").string();
        // read_dev_switches() in the call below picks the path up from here, so each pass saves
        // into its own folder.
        const ScopedEnv env("QUORLIX_GAMEOVER_SHOT", shot.c_str());
        const std::unique_ptr<SdlAudio> audio = opl_audio();
        presents = 0;
        bool quit = false;
        show_game_over_screen(fixture_folder(), audio.get(), window_, services_, scale, profile, quit,
                              presentation::read_dev_switches().play.gameover_shot, clock());
        EXPECT_EQ(presents, 1);
        EXPECT_TRUE(fake_clock.delays.empty());
        EXPECT_FALSE(audio->opl->playing());
        EXPECT_EQ(audio->fade_gain.load(), 1.0F);  // stopped, not faded
        const std::optional<test::RgbaImage> saved = test::read_png(shot);
        ASSERT_TRUE(saved.has_value());
        const FrameBuffer picture = game_over_picture();
        EXPECT_EQ(saved->pixels, quorlix::test::byte_copy(
                                     enhance::upscale_rgba(picture.pixels, 320, 200, scale, profile, stats)))
            << scale;
        // Closes this pass's window and SDL before the next open(). TearDown clears the handles,
        // so the call the framework makes after the test does not destroy them a second time.
        TearDown();
    }
}

TEST_F(GameOverScreen, AMissingOrNarrowPictureStopsTheSongAndShowsNothing) {
    // A well-formed file one pixel short of the 320 columns, so it is refused for its width and
    // not for being unreadable.
    test::Pc1Picture narrow{319, 200, 4, test::vga_palette({{63, 0, 0}}),
                            std::vector<std::uint8_t>(319 * 200, 0)};
    const std::vector<std::tuple<std::string, std::function<void(test::FixtureGame&)>>> cases = {
        {"game-over: THEEND.PC1 not in FILESA.VGA\n",
         [](test::FixtureGame& g) { testing::remove_member(g, "THEEND.PC1"); }},
        {"game-over: THEEND.PC1 unexpected width\n",
         [&narrow](test::FixtureGame& g) {
             // Replaces the content and keeps the name, so the member is still found.
             for (auto& a : g.archives)
                 for (auto& m : a.members)
                     if (m.name == "THEEND.PC1") m.plain = test::pc1_file(narrow, true);
         }},
    };
    open(1);
    for (const auto& [message, change] : cases) {
        const test::TempDir dir;
        testing::write_changed_game(dir.path(), change);
        const std::unique_ptr<SdlAudio> audio = opl_audio();
        // A song has to be started first, or the check that none plays afterwards would prove
        // nothing.
        audio->play_music(test::demo_mdi_song(), 0);
        presents = 0;
        bool quit = false;
        ::testing::internal::CaptureStderr();
        show_game_over_screen(dir.path().string(), audio.get(), window_, services_, 1, "native", quit,
                              presentation::read_dev_switches().play.gameover_shot, clock());
        // The whole of stderr has to be this one message, with nothing before or after it.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), message);
        EXPECT_EQ(presents, 0);
        EXPECT_FALSE(audio->opl->playing());
    }
}

TEST_F(GameOverScreen, AMissingArchiveReachesTheCallerNamingIt) {
    open(1);
    const test::TempDir dir;
    bool quit = false;
    // An empty folder is treated unlike a missing picture: the error is thrown to the caller
    // instead of being printed, and it carries the name of the archive.
    try {
        show_game_over_screen(dir.path().string(), nullptr, window_, services_, 1, "native", quit,
                              presentation::read_dev_switches().play.gameover_shot, clock());
        // Reached only if the call returns without throwing.
        ADD_FAILURE() << "no error";
    } catch (const prepare::GameFileError& e) {
        EXPECT_EQ(e.file(), "FILESA.VGA") << e.what();
    }
    EXPECT_EQ(presents, 0);
}

}  // namespace
}  // namespace quorlix::presentation
