// Scripted runs of the program on the synthetic folder: the title menu, and
// Start Game going from it into level 1; their screenshots are checked in.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/app/app_support.h"
#include "tests/support/png_io.h"

namespace quorlix {
namespace {

namespace fs = std::filesystem;

// A run from the title with the menu script; its one screenshot, if any.
std::optional<test::RgbaImage> scripted_shot(const std::string& script, test::RunResult& r) {
    test::TempDir home;
    const fs::path shots = home / "shots";
    fs::create_directories(shots);
    r = test::run_quorlix(
        {"--game-dir", QUORLIX_FIXTURE_GAME_DIR, "--play", "--music-device", "none", "--sfx-backend", "none"},
        home.path(),
        {{"SDL_AUDIODRIVER", "dummy"},
         {"QUORLIX_UNTHROTTLED", "1"},
         {"QUORLIX_NO_GUI", "1"},
         {"QUORLIX_MENU_SCRIPT", script},
         {"QUORLIX_MENU_SCRIPT_DIR", shots.string()}});
    return test::read_png(shots / "000.png");
}

// A scripted run skips the intro's pictures (its music still starts) and the
// fire-wait picture. Each level plays the script again from its first token,
// so the level's shot is the third token: the title waits, Start Game, and
// level 1 waits, confirms nothing and shoots.
TEST(TitleToLevel, TheTitleMenuAndStartGameIntoLevelOne) {
    test::RunResult r;
    const std::optional<test::RgbaImage> menu = scripted_shot("shot", r);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("game: level"), std::string::npos) << "the script ends at the title:\n" << r.err;
    ASSERT_TRUE(menu.has_value()) << r.err;
    EXPECT_EQ(test::compare_with_golden(test::golden_path("app", "title_menu_classic.png"), *menu), "");

    const std::optional<test::RgbaImage> level = scripted_shot("wait enter shot", r);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("game: level 1 (internal 1)"), std::string::npos) << r.err;
    ASSERT_TRUE(level.has_value()) << r.err;
    EXPECT_EQ(test::compare_with_golden(test::golden_path("app", "title_level1_classic.png"), *level), "");
}

}  // namespace
}  // namespace quorlix
