// The program starts at the title on the synthetic folder: scripted
// screenshots of the main menu, the one-picture menu shot, and the level that
// Start Game and Continue begin.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/app/app_support.h"
#include "tests/support/png_io.h"

namespace quorlix {
namespace {

const std::string kGame = QUORLIX_FIXTURE_GAME_DIR;

// A run that goes to the title: no level given, no window, no sound, no waits.
test::RunResult run_title(const test::TempDir& home, const std::string& script,
                          std::vector<std::pair<std::string, std::string>> env = {}) {
    env.insert(env.begin(), {{"SDL_AUDIODRIVER", "dummy"},
                             {"QUORLIX_UNTHROTTLED", "1"},
                             {"QUORLIX_NO_GUI", "1"},
                             {"QUORLIX_MENU_SCRIPT", script}});
    return test::run_quorlix(
        {"--game-dir", kGame, "--play", "--music-device", "none", "--sfx-backend", "none"}, home.path(), env);
}

bool has_line_starting(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0 || text.find("\n" + start) != std::string::npos;
}

TEST(Title, ScriptShotsOfTheMainMenuThenOptionsAndTheMenuShotAgree) {
    test::TempDir home;
    const auto shots = home / "shots";
    std::filesystem::create_directories(shots);
    const test::RunResult r =
        run_title(home, "shot down down enter shot", {{"QUORLIX_MENU_SCRIPT_DIR", shots}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has_line_starting(r.err, "game: level")) << "the script ends at the title:\n" << r.err;
    const std::optional<test::RgbaImage> main = test::read_png(shots / "000.png");
    const std::optional<test::RgbaImage> options = test::read_png(shots / "001.png");
    ASSERT_TRUE(main.has_value()) << r.err;
    ASSERT_TRUE(options.has_value()) << r.err;
    EXPECT_EQ(main->width, 960);  // the window at its default scale of 3
    EXPECT_EQ(main->height, 600);
    EXPECT_NE(main->pixels, options->pixels);

    // The menu shot without a script is the script's first picture.
    test::TempDir again;
    const auto shot = again / "menu.png";
    const test::RunResult m = run_title(again, "", {{"QUORLIX_MAINMENU_SHOT", shot}});
    EXPECT_EQ(m.status, 0) << m.err;
    const std::optional<test::RgbaImage> menu = test::read_png(shot);
    ASSERT_TRUE(menu.has_value()) << m.err;
    EXPECT_EQ(menu->pixels, main->pixels);
    EXPECT_FALSE(has_line_starting(m.err, "game: level")) << m.err;
}

TEST(Title, StartGamePlaysTheChosenLevel) {
    struct Case {
        const char* script;
        const char* level;
    };
    for (const Case& c : {Case{"enter", "game: level 1 ("}, Case{"right right enter", "game: level 3 ("}}) {
        test::TempDir home;
        const test::RunResult r = run_title(home, c.script);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has_line_starting(r.err, c.level)) << c.script << "\n" << r.err;
    }
}

TEST(Title, ContinueNeedsAQuicksaveAndPlaysItsLevel) {
    test::TempDir home;
    test::RunResult r = run_title(home, "down enter");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has_line_starting(r.err, "game: level")) << "no save: Continue does nothing\n" << r.err;

    // A quicksave taken on level 3, then Continue from the title.
    r = test::run_quorlix(
        {"--game-dir", kGame, "--play", "--level", "3", "--music-device", "none", "--sfx-backend", "none"},
        home.path(),
        {{"SDL_AUDIODRIVER", "dummy"},
         {"QUORLIX_UNTHROTTLED", "1"},
         {"QUORLIX_NO_GUI", "1"},
         {"QUORLIX_MENU_SCRIPT", "wait key:F6"}});
    ASSERT_TRUE(std::filesystem::exists(home / "xdg/quorlix/saves/quicksave.sav")) << r.err;
    r = run_title(home, "down enter");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has_line_starting(r.err, "game: level 3 (")) << r.err;
}

}  // namespace
}  // namespace quorlix
