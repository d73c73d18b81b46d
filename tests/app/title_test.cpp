// The program starts at the title on the synthetic folder: scripted
// screenshots of the main menu, the one-picture menu shot, and the level that
// Start Game and Continue begin.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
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

// How many pixels of the picture have exactly this colour.
int count_colour(const test::RgbaImage& image, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    int n = 0;
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        n += image.pixels[i] == r && image.pixels[i + 1] == g && image.pixels[i + 2] == b;
    }
    return n;
}

// Without a save the notice says there is none ("No saved game"), with a
// damaged one that it failed to load: two different pictures.
TEST(Title, ContinueThatCannotLoadSaysWhyForAMomentAndStays) {
    struct Case {
        const char* name;
        const char* damaged;  // the quicksave's contents; null: no file
        std::vector<std::string> look;
        std::array<std::uint8_t, 3> colour;  // of the failure message
    };
    const std::string font = std::string(QUORLIX_SOURCE_DIR) + "/assets/fonts/FreckleFace-Regular.ttf";
    const Case cases[] = {
        {"classic, no file", nullptr, {}, {255, 85, 85}},
        {"classic, damaged file", "not a save", {}, {255, 85, 85}},
        {"enhanced, damaged file", "not a save", {"--enhanced", "--hd-profile", "retro"}, {210, 55, 45}}};
    std::vector<std::vector<std::uint8_t>> said;  // the pictures right after Continue
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir home;
        if (c.damaged != nullptr) test::write_text(home / "xdg/quorlix/saves/quicksave.sav", c.damaged);
        const auto shots = home / "shots";
        std::filesystem::create_directories(shots);
        // Paced at the title's 55 ms a frame: thirty frames outlast the message.
        std::string script = "shot down enter shot";
        for (int i = 0; i < 30; ++i) script += " wait";
        script += " shot";
        std::vector<std::string> args = {"--game-dir", kGame,           "--play", "--music-device",
                                         "none",       "--sfx-backend", "none"};
        args.insert(args.end(), c.look.begin(), c.look.end());
        const test::RunResult r = test::run_quorlix(args, home.path(),
                                                    {{"SDL_AUDIODRIVER", "dummy"},
                                                     {"QUORLIX_NO_GUI", "1"},
                                                     {"QUORLIX_FONT", font},
                                                     {"QUORLIX_MENU_SCRIPT", script},
                                                     {"QUORLIX_MENU_SCRIPT_DIR", shots}});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(has_line_starting(r.err, "game: level")) << "the title stays\n" << r.err;
        if (c.damaged != nullptr) {
            EXPECT_TRUE(has_line_starting(r.err, "save: cannot load ")) << r.err;
        }
        std::array<int, 3> lit{};
        for (int i = 0; i < 3; ++i) {
            const std::optional<test::RgbaImage> shot =
                test::read_png(shots / ("00" + std::to_string(i) + ".png"));
            ASSERT_TRUE(shot.has_value()) << i << "\n" << r.err;
            lit[static_cast<std::size_t>(i)] = count_colour(*shot, c.colour[0], c.colour[1], c.colour[2]);
            if (i == 1) said.push_back(shot->pixels);
        }
        EXPECT_EQ(lit[0], 0) << "before Continue";
        EXPECT_GT(lit[1], 50) << "right after Continue";
        EXPECT_EQ(lit[2], 0) << "once its time is over";
    }
    ASSERT_EQ(said.size(), 3U);
    EXPECT_NE(said[0], said[1]) << "no save and a damaged save say different things";
}

// The configuration folder's place holds a regular file, so play.json cannot
// be written (root writes anywhere else): an Apply from the title's options
// names the file and reason on standard error and says so in the menu, for
// as long as the player stays there; the Style too, whose Apply rebuilds
// the title in the other look.
TEST(Title, ASettingThatCannotBeSavedIsShownInTheMenuWhileItIsOpen) {
    struct Case {
        const char* name;
        const char* change;  // from the main menu, leaving the options
        const char* key;
        std::array<std::uint8_t, 3> colour;  // of the notice
    };
    const std::string font = std::string(QUORLIX_SOURCE_DIR) + "/assets/fonts/FreckleFace-Regular.ttf";
    const Case cases[] = {
        // Options, Audio, music volume down a step, back out.
        {"music volume", "down down enter down enter down left shot esc esc", "music_volume", {255, 85, 85}},
        // Options, Style: Classic DOS -> Enhanced HD, back out.
        {"style", "down down enter right shot esc", "enhanced", {210, 55, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir home;
        test::write_text(home / "xdg/quorlix", "a file where the folder should be");
        const auto shots = home / "shots";
        std::filesystem::create_directories(shots);
        // Apply, then thirty frames at the title's 55 ms a frame: well past
        // the moment a passing message would have lasted.
        std::string script = std::string(c.change) + " enter shot";
        for (int i = 0; i < 30; ++i) script += " wait";
        script += " shot";
        const test::RunResult r = test::run_quorlix(
            {"--game-dir", kGame, "--play", "--music-device", "none", "--sfx-backend", "none"}, home.path(),
            {{"SDL_AUDIODRIVER", "dummy"},
             {"QUORLIX_NO_GUI", "1"},
             {"QUORLIX_FONT", font},
             {"QUORLIX_MENU_SCRIPT", script},
             {"QUORLIX_MENU_SCRIPT_DIR", shots}});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(has_line_starting(r.err, "game: level")) << "the title stays\n" << r.err;
        const std::string line = std::string("config: could not save setting ") + c.key + " (" +
                                 (home / "xdg/quorlix/play.json").string() + ": Not a directory)\n";
        EXPECT_TRUE(has_line_starting(r.err, line)) << r.err;
        std::array<int, 3> lit{};
        for (int i = 0; i < 3; ++i) {
            const std::optional<test::RgbaImage> shot =
                test::read_png(shots / ("00" + std::to_string(i) + ".png"));
            ASSERT_TRUE(shot.has_value()) << i << "\n" << r.err;
            lit[static_cast<std::size_t>(i)] = count_colour(*shot, c.colour[0], c.colour[1], c.colour[2]);
        }
        EXPECT_EQ(lit[0], 0) << "before Apply";
        EXPECT_GT(lit[1], 50) << "right after Apply";
        EXPECT_GT(lit[2], 50) << "still there while the menu is open";
    }
}

}  // namespace
}  // namespace quorlix
