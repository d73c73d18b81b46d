// The screens after a game, reached through the program itself on the
// synthetic game folder: the win ending after the last level and the
// game-over screen once the last life is lost. Their screenshot switches show
// what was on the window when each run ended.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/pc1.h"
#include "presentation/screens/end_screen_io.h"
#include "presentation/screens/fade.h"
#include "tests/app/app_support.h"
#include "tests/support/png_io.h"
#include "tests/support/replay_writer.h"

namespace quorlix {
namespace {

const std::string kGame = QUORLIX_FIXTURE_GAME_DIR;

// Headless, silent, and drawn with nearest-neighbour upscaling so that a
// picture on the window is the game picture scaled exactly.
const std::vector<std::string> kQuiet = {"--music-device", "none",         "--sfx-backend",
                                         "none",           "--hd-profile", "native"};

std::vector<std::string> args_with(std::vector<std::string> args) {
    args.insert(args.end(), kQuiet.begin(), kQuiet.end());
    return args;
}

// A full-screen picture of the fixture folder as the game draws it, 320x200.
presentation::FrameBuffer game_picture(const std::string& name) {
    const formats::CurArchive vga = presentation::open_game_archive(kGame, "FILESA.VGA");
    return presentation::pc1_frame(formats::parse_pc1(vga.get(name).data));
}

// Empty when the shot shows `picture` scaled by a whole factor in its first
// `rows` game rows, else where it does not.
std::string shows_picture(const test::RgbaImage& shot, const presentation::FrameBuffer& picture, int rows) {
    if (shot.width % picture.width != 0 || shot.width / picture.width < 1 ||
        shot.height != shot.width / picture.width * picture.height) {
        return "a shot of " + std::to_string(shot.width) + "x" + std::to_string(shot.height);
    }
    const int k = shot.width / picture.width;
    for (int y = 0; y < rows * k; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const std::uint8_t* s = &shot.pixels[(static_cast<std::size_t>(y) * shot.width + x) * 4];
            const std::uint8_t* p =
                &picture.pixels[(static_cast<std::size_t>(y / k) * picture.width + x / k) * 4];
            if (s[0] != p[0] || s[1] != p[1] || s[2] != p[2])
                return "differs at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    return "";
}

TEST(EndScreensInPlay, LevelEightPlaysTheEndingWhoseShotEndsTheRun) {
    test::TempDir home;
    const auto shot = home / "ending.png";
    const test::RunResult r = test::run_quorlix(args_with({"--game-dir", kGame, "--play", "--level", "8"}),
                                                home.path(), {{"QUORLIX_ENDING_SHOT", shot.string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::optional<test::RgbaImage> picture = test::read_png(shot);
    ASSERT_TRUE(picture) << r.err;
    // The first rise step draws the caveman's head on the last two rows.
    EXPECT_EQ(shows_picture(*picture, game_picture("COOL3.PC1"), 198), "");
    EXPECT_EQ(r.err.find("ending:"), std::string::npos) << r.err;
}

TEST(EndScreensInPlay, LosingTheLastLifeShowsTheGameOverScreenAndFails) {
    // Standing still at the start of level 1, the walking monster there takes
    // all four lives within 670 ticks; the late release only keeps the replay
    // going until then.
    test::TempDir home;
    test::write_file(home / "idle.jsonl", test::replay_file({{700, "up", false}}));
    const auto shot = home / "over.png";
    const test::RunResult r = test::run_quorlix(args_with({"--game-dir", kGame, "--play", "--level", "1",
                                                           "--replay", (home / "idle.jsonl").string()}),
                                                home.path(),
                                                {{"SDL_AUDIODRIVER", "dummy"},
                                                 {"QUORLIX_UNTHROTTLED", "1"},
                                                 {"QUORLIX_GAMEOVER_SHOT", shot.string()}});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::optional<test::RgbaImage> picture = test::read_png(shot);
    ASSERT_TRUE(picture) << r.err;
    EXPECT_EQ(shows_picture(*picture, game_picture("THEEND.PC1"), 200), "");
}

}  // namespace
}  // namespace quorlix
