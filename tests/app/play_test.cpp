// The program plays the synthetic game folder: headless runs with a trace and
// a screenshot, and a real window under Xvfb whose picture is read back from
// the X server's frame buffer.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "prepare/game_files.h"
#include "tests/app/app_support.h"
#include "tests/app/xvfb.h"
#include "tests/support/external_tool.h"
#include "tests/support/png_io.h"

namespace quorlix {
namespace {

const std::string kGame = QUORLIX_FIXTURE_GAME_DIR;

// A headless scripted run: no window, no audio, no waits.

std::vector<std::string> lines_of(const std::string& text) {
    // A final newline adds no empty entry, so 100 terminated lines come back as 100, while a blank
    // line in the middle would still count.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Checks the trace by its length and its last line: ticks are numbered from 0, so a run of 100
// must end with frame 99.
TEST(Play, HeadlessRunWritesOneTraceLinePerTick) {
    test::TempDir home;
    const auto trace = home / "t.jsonl";
    const test::RunResult r = test::run_quorlix(
        {"--game-dir", kGame, "--play", "--level", "1", "--play-frames", "100", "--trace", trace.string()},
        home.path(), test::kHeadless);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("timedemo: unthrottled replay\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("game: level 1 (internal 1)\n"), std::string::npos) << r.err;
    const std::vector<std::string> lines = lines_of(test::read_text(trace));
    // This has to stop the test on a mismatch, since back() on an empty vector is undefined.
    ASSERT_EQ(lines.size(), 100U);
    // rfind with position 0 can match only at the start of the line, and the comma after 99 keeps
    // a longer number such as 990 from passing.
    EXPECT_EQ(lines.back().rfind("{\"frame\":99,", 0), 0U) << lines.back();
}

// Out-of-range values start the game with their fallbacks, each said in one
// line; a negative window size is refused before anything starts.
TEST(Play, OutOfRangeValuesFallBackWithOneLineEach) {
    test::TempDir home;
    // Each value is well formed as text but out of range, 2147483647 being the largest 32-bit int.
    // The run must therefore get past parsing and still end with status 0.
    const test::RunResult r =
        test::run_quorlix({"--game-dir", kGame, "--play", "--level", "1", "--play-frames", "2", "--enhanced",
                           "--render-scale", "2147483647", "--audio-rate", "2147483647", "--audio-buffer",
                           "1", "--start-screen", "2147483647", "--window", "0x0"},
                          home.path(), test::kHeadless);
    EXPECT_EQ(r.status, 0) << r.err;
    // The UTF-8 bytes of the long dash in the program's messages.
    const std::string dash = "\xE2\x80\x94";
    // The last message is cut before its screen number, so the check does not depend on how many
    // screens the fixture's level has.
    for (const std::string& line :
         {"quorlix: render scale 2147483647 is above the omniscale profile's largest " + dash + " using 6\n",
          "quorlix: audio rate 2147483647 is outside 8000-192000 Hz " + dash + " using 48000\n",
          "quorlix: audio buffer 1 is outside 64-16384 frames " + dash + " using 2048\n",
          "quorlix: --window '0x0' has a zero size " + dash + " the window size is not forced\n",
          "quorlix: --start-screen 2147483647 is past the last screen of level 1 " + dash +
              " starting on screen "}) {
        // The second search starts one past the first hit, so a repeated message fails. If there
        // was no hit, npos + 1 wraps to 0 and the search covers the whole text again, finds
        // nothing, and leaves just the first check failing.
        const std::size_t at = r.err.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << r.err;
        EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << line << "\n" << r.err;
    }

    // A size that cannot be accepted ends with status 2, unlike the 1 of an output that cannot be
    // written. Comparing the whole of stderr also proves that nothing else was printed before the
    // refusal.
    const test::RunResult refused =
        test::run_quorlix({"--game-dir", kGame, "--play", "--window", "-5x400"}, home.path(), test::kHeadless);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "quorlix: --window expects WxH, e.g. 896x400 (got '-5x400')\n");
}

// With no --play-frames given, the shot itself ends the run. The golden comparison returns a text
// that is empty when the pictures match, so a failure prints what it returned.
TEST(Play, PlayShotWritesTheFirstFrame) {
    test::TempDir home;
    const auto shot = home / "s.png";
    const test::RunResult r =
        test::run_quorlix({"--game-dir", kGame, "--play", "--level", "1", "--play-shot", shot.string()},
                          home.path(), test::kHeadless);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::optional<test::RgbaImage> picture = test::read_png(shot);
    ASSERT_TRUE(picture) << r.err;
    EXPECT_EQ(
        test::compare_with_golden(test::golden_path("presentation/level", "play_shot_classic.png"), *picture),
        "");
}

// The folder in the path does not exist, so the trace cannot be created. The run must say so and
// end with status 1, or a script would take a missing trace for success.
TEST(Play, AnUnwritableTraceIsAnErrorNotASilentRun) {
    test::TempDir home;
    const test::RunResult r = test::run_quorlix({"--game-dir", kGame, "--play", "--level", "1",
                                                 "--play-frames", "5", "--trace", "/nonexistent/t.jsonl"},
                                                home.path(), test::kHeadless);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("game: cannot write the trace file /nonexistent/t.jsonl"), std::string::npos)
        << r.err;
}

// Whether the screen shows `frame` scaled by a whole factor on a black
// background (the window is the only thing drawn on the screen).
bool shows_scaled(const test::RgbPicture& screen, const test::RgbaImage& frame) {
    // The box around the lit pixels starts inside out, so the first lit pixel sets all four sides.
    // On an all-black screen x1 stays -1, which is the sign below that nothing is shown yet.
    int x0 = screen.width;
    int y0 = screen.height;
    int x1 = -1;
    int y1 = -1;
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const std::uint8_t* p = &screen.pixels[(static_cast<std::size_t>(y) * screen.width + x) * 3];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    // The box ends at the outermost lit pixels, not at the window's border. A frame is therefore
    // found only if it has a pixel that is not black on each of its four edges; choose reference
    // frames with that in mind.
    const int width = x1 - x0 + 1;
    const int height = y1 - y0 + 1;
    if (x1 < 0 || width % frame.width != 0) return false;
    // The factor comes from the width and the height must agree with it: a 320x200 frame in a
    // 960x600 box gives 3. A factor of 1 is refused, because the test is about a scaled picture.
    const int k = width / frame.width;
    if (k < 2 || height != frame.height * k) return false;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Screen pixels take 3 bytes and frame pixels 4, and alpha is not compared. Dividing
            // by k maps each k by k block to one frame pixel: with k = 3, columns 3, 4 and 5 all
            // read frame column 1.
            const std::uint8_t* s =
                &screen.pixels[(static_cast<std::size_t>(y0 + y) * screen.width + x0 + x) * 3];
            const std::uint8_t* f =
                &frame.pixels[(static_cast<std::size_t>(y / k) * frame.width + x / k) * 4];
            if (s[0] != f[0] || s[1] != f[1] || s[2] != f[2]) return false;
        }
    }
    return true;
}

// A machine without a MIDI service hears nothing of it at start-up: neither
// the music devices that need none nor the options menu's probe of the sound
// cards complain about it.
TEST(Play, StartUpIsQuietAboutAMissingMidiService) {
    for (const std::vector<std::string>& device :
         {std::vector<std::string>{}, std::vector<std::string>{"--music-device", "opl"}}) {
        test::TempDir home;
        std::vector<std::string> args = {"--game-dir", kGame, "--play"};
        args.insert(args.end(), device.begin(), device.end());
        const test::RunResult r = test::run_quorlix(args, home.path(),
                                                    {{"SDL_AUDIODRIVER", "dummy"},
                                                     {"QUORLIX_NO_GUI", "1"},
                                                     {"QUORLIX_MAINMENU_SHOT", (home / "m.png")}});
        EXPECT_EQ(r.status, 0) << r.err;
        // Without this, a run that ended before the menu would pass the two checks below simply by
        // having printed little.
        EXPECT_TRUE(std::filesystem::exists(home / "m.png")) << "the run reached the title menu";
        EXPECT_EQ(r.err.find("ALSA"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("MidiOut"), std::string::npos) << r.err;
    }
}

TEST(Play, UnderXvfbTheWindowShowsTheFrameScaled) {
    if (!test::have_tool("Xvfb") || !test::have_tool("xwdtopnm")) GTEST_SKIP() << "needs Xvfb and xwdtopnm";
    test::TempDir home;
    // Screen 3 of level 1 holds nothing that moves: once the player has
    // landed, the picture changes only when the level timer counts down (at
    // tick 62), so the window shows the frame of tick 30 or of tick 90 for
    // seconds at a time.
    const std::vector<std::string> level = {
        "--game-dir",     kGame,  "--play",        "--level", "1", "--start-screen", "3",
        "--music-device", "none", "--sfx-backend", "none"};
    // Declared after home and so destroyed before it: the folder holding the server's files
    // outlives the server object.
    const test::Xvfb x(home.path());
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    std::vector<std::string> args = level;
    args.insert(args.end(), {"--play-frames", "200", "--display-mode", "cpu"});
    std::filesystem::create_directories(home / "game");
    const pid_t game = test::spawn_quorlix(args, home / "game", x.game_env());
    ASSERT_GT(game, 0);

    // The frames to look for, shot headless while the game starts.
    std::vector<std::pair<pid_t, std::filesystem::path>> shots;
    // Both shots run at the same time as the game, so each process gets a folder of its own, from
    // which finish_quorlix later collects its output. The two ticks lie on either side of the
    // timer change at 62.
    for (const int tick : {30, 90}) {
        const auto dir = home / ("ref" + std::to_string(tick));
        std::filesystem::create_directories(dir);
        std::vector<std::string> shot_args = level;
        shot_args.insert(shot_args.end(), {"--play-shot", (dir / "s.png").string(), "--play-shot-frame",
                                           std::to_string(tick)});
        shots.emplace_back(test::spawn_quorlix(shot_args, dir, test::kHeadless), dir);
    }
    std::vector<test::RgbaImage> frames;
    for (const auto& [pid, dir] : shots) {
        EXPECT_EQ(test::finish_quorlix(pid, dir).status, 0);
        // A picture that cannot be read is just left out here; the count below then stops the
        // test.
        if (const std::optional<test::RgbaImage> frame = test::read_png(dir / "s.png"))
            frames.push_back(*frame);
    }
    ASSERT_EQ(frames.size(), 2U);

    const auto fb = home / "Xvfb_screen0";
    const auto ppm = home / "screen.ppm";
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // waitpid with WNOHANG returns 0 while the game is still running, so the loop ends when a
    // frame is seen, when 30 seconds have passed or when the game has gone.
    while (!shown && std::chrono::steady_clock::now() < deadline && waitpid(game, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // A failed conversion means there is no usable picture at this moment, so it is tried
        // again on the next round and not counted as a failure.
        if (test::run_shell("xwdtopnm " + test::shell_quote(fb) + " > " + test::shell_quote(ppm) +
                            " 2>/dev/null") != 0) {
            continue;
        }
        const test::RgbPicture screen = test::read_ppm(ppm);
        // Either frame will do, since the poll may fall before or after the timer's change.
        for (const test::RgbaImage& frame : frames) shown = shown || shows_scaled(screen, frame);
    }
    // The game need not play out its 200 frames once the answer is known. Its exit status is left
    // unchecked because the run is cut short here.
    kill(game, SIGTERM);
    const test::RunResult r = test::finish_quorlix(game, home / "game");
    EXPECT_TRUE(shown) << "the window on display " << x.display()
                       << " never showed one of the level's frames; the game said:\n"
                       << r.err << "Xvfb said:\n"
                       << test::read_text(home / "xvfb.log");
    // Shows that the picture came through a real X11 window and not another video driver. Both
    // streams are searched, so it does not matter which one carries the line.
    EXPECT_NE((r.out + r.err).find("video: driver x11"), std::string::npos) << r.out << r.err;
}

// Every k-th pixel of a picture: the frame that a whole-factor nearest upscale came from.
test::RgbaImage shrink(const test::RgbaImage& image, int k) {
    // Takes the top left pixel of each k by k block; rows or columns left over when the size is
    // not a multiple of k are dropped.
    test::RgbaImage out;
    out.width = image.width / k;
    out.height = image.height / k;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Byte offset of the source pixel, 4 bytes each: in a 960-wide image with k = 3,
            // output pixel (1, 1) comes from column 3 of row 3, at (3 * 960 + 3) * 4 = 11532.
            const std::size_t at = (static_cast<std::size_t>(y * k) * image.width + x * k) * 4;
            out.pixels.insert(out.pixels.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(at),
                              image.pixels.begin() + static_cast<std::ptrdiff_t>(at + 4));
        }
    }
    return out;
}

// Takes the menu's picture from a headless run first, then looks for the same picture in a real
// window. It is shrunk to its unscaled size in between, because the window may use another whole
// factor than the shot.
TEST(Play, UnderXvfbTheProgramStartsAtTheTitleMenu) {
    if (!test::have_tool("Xvfb") || !test::have_tool("xwdtopnm")) GTEST_SKIP() << "needs Xvfb and xwdtopnm";
    test::TempDir home;
    const std::vector<std::string> args = {"--game-dir", kGame,           "--play", "--music-device",
                                           "none",       "--sfx-backend", "none",   "--display-mode",
                                           "cpu"};
    // The menu's picture, shot headless: the classic title at scale 3.
    const auto ref = home / "ref";
    std::filesystem::create_directories(ref);
    std::vector<std::pair<std::string, std::string>> headless = test::kHeadless;
    headless.emplace_back("QUORLIX_MAINMENU_SHOT", (ref / "menu.png").string());
    EXPECT_EQ(test::run_quorlix(args, ref, headless).status, 0);
    const std::optional<test::RgbaImage> menu = test::read_png(ref / "menu.png");
    ASSERT_TRUE(menu.has_value());
    // Guards the division by 3 below: 960 is 3 times 320, and at another scale shrink would pick
    // the wrong pixels.
    ASSERT_EQ(menu->width, 960);
    const test::RgbaImage frame = shrink(*menu, 3);

    const test::Xvfb x(home.path());
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    // The script is 401 waits and no key, so it chooses nothing from the menu while the screen is
    // being polled.
    std::string waits = "wait";
    for (int i = 0; i < 400; ++i) waits += " wait";
    std::filesystem::create_directories(home / "game");
    const pid_t game = test::spawn_quorlix(args, home / "game", x.game_env({{"QUORLIX_MENU_SCRIPT", waits}}));
    ASSERT_GT(game, 0);
    const auto fb = home / "Xvfb_screen0";
    const auto ppm = home / "screen.ppm";
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!shown && std::chrono::steady_clock::now() < deadline && waitpid(game, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (test::run_shell("xwdtopnm " + test::shell_quote(fb) + " > " + test::shell_quote(ppm) +
                            " 2>/dev/null") != 0) {
            continue;
        }
        // There is a single picture to look for here, so the result can be assigned directly: the
        // loop stops as soon as it is true.
        shown = shows_scaled(test::read_ppm(ppm), frame);
    }
    kill(game, SIGTERM);
    const test::RunResult r = test::finish_quorlix(game, home / "game");
    EXPECT_TRUE(shown) << "the window on display " << x.display() << " never showed the title menu:\n"
                       << r.err;
}

}  // namespace
}  // namespace quorlix
