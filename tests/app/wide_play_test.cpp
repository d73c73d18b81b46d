// The Enhanced widescreen look of the built program in a 1280x540 window
// (the shape of a 2560x1080 panel, at a quarter of the pixels to compare): the
// headless screenshot of level 1's screen 3, with screens 2 and 4 in the
// margins, is the checked-in picture, and a real window of that size under
// Xvfb shows exactly that picture.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/app_support.h"
#include "tests/app/xvfb.h"
#include "tests/support/external_tool.h"
#include "tests/support/png_io.h"

namespace quorlix {
namespace {

const std::string kGame = QUORLIX_FIXTURE_GAME_DIR;
const std::string kFont = std::string(QUORLIX_SOURCE_DIR) + "/assets/fonts/FreckleFace-Regular.ttf";

// Screen 3 holds nothing that moves once the player has landed (tick 24)
// until the level timer counts down (tick 62); the margins show screens 2
// and 4, whose monsters stay away.
// One sub-frame a tick ("classic" transitions turn smooth motion off).
// clang-format off
const std::vector<std::string> kWideLevel = {
    "--game-dir", kGame, "--play", "--level", "1", "--start-screen", "3",
    "--enhanced", "--aspect", "widescreen", "--hd-profile", "retro", "--render-scale", "2",
    "--window", "1280x540", "--transitions", "classic", "--music-device", "none", "--sfx-backend", "none"};
// clang-format on

// The picture as the binary PPM file xwdtopnm would write of a screen showing it.
void write_ppm(const std::filesystem::path& file, const test::RgbaImage& image) {
    std::string data = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        data.append(reinterpret_cast<const char*>(&image.pixels[i]), 3);
    }
    std::ofstream(file, std::ios::binary) << data;
}

TEST(WidePlay, AWideWindowShowsTheNeighbourScreensInItsMargins) {
    test::TempDir home;
    std::vector<std::string> shot_args = kWideLevel;
    shot_args.insert(shot_args.end(), {"--play-shot", (home / "s.png").string(), "--play-shot-frame", "24"});
    const test::RunResult shot = test::run_quorlix(shot_args, home.path(),
                                                   {{"SDL_AUDIODRIVER", "dummy"},
                                                    {"QUORLIX_UNTHROTTLED", "1"},
                                                    {"QUORLIX_NO_GUI", "1"},
                                                    {"QUORLIX_FONT", kFont}});
    ASSERT_EQ(shot.status, 0) << shot.err;
    const std::optional<test::RgbaImage> headless = test::read_png(home / "s.png");
    ASSERT_TRUE(headless.has_value());
    EXPECT_EQ(test::compare_with_golden(test::golden_path("app", "wide_play_1280x540.png"), *headless), "");

    if (!test::have_tool("Xvfb") || !test::have_tool("xwdtopnm")) GTEST_SKIP() << "needs Xvfb and xwdtopnm";
    const test::Xvfb x(home.path(), "1280x540x24");
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    std::vector<std::string> args = kWideLevel;
    args.insert(args.end(), {"--play-frames", "300", "--display-mode", "cpu"});
    std::filesystem::create_directories(home / "game");
    const pid_t game = test::spawn_quorlix(args, home / "game", x.game_env({{"QUORLIX_FONT", kFont}}));
    ASSERT_GT(game, 0);
    const auto expected = home / "expected.ppm";
    write_ppm(expected, *headless);
    // Compared outside the test program: the screen is 2 MB a look.
    const std::string look = "xwdtopnm " + test::shell_quote(home / "Xvfb_screen0") +
                             " 2>/dev/null | cmp -s - " + test::shell_quote(expected);
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!shown && std::chrono::steady_clock::now() < deadline && waitpid(game, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shown = test::run_shell(look) == 0;
    }
    kill(game, SIGTERM);
    const test::RunResult r = test::finish_quorlix(game, home / "game");
    EXPECT_TRUE(shown) << "the wide window never showed the headless picture; the game said:\n" << r.err;
}

}  // namespace
}  // namespace quorlix
