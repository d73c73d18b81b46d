// The first-run dialog as the player meets it: the built program on a GUI
// launch with no game folder configured, answered by the scripted switches,
// and the fallback window's picture where no message box can open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/app/app_support.h"
#include "tests/support/png_io.h"

namespace quorlix {
namespace {

namespace fs = std::filesystem;

void make_game_folder(const fs::path& dir) {
    for (const char* name : {"FILESA.CUR", "FILESB.CUR", "FILESA.VGA", "FILESB.VGA", "TUSKARIO.EXE"}) {
        test::write_text(dir / name, "x");
    }
}

const std::string kReport =
    "Quorlix needs your original Tuskarion game files.\nMissing in %s:\n  FILESA.CUR \xE2\x80\x94 missing or "
    "unreadable\n  FILESB.CUR \xE2\x80\x94 missing or unreadable\n  FILESA.VGA \xE2\x80\x94 missing or "
    "unreadable\n  FILESB.VGA \xE2\x80\x94 missing or unreadable\n  TUSKARIO.EXE \xE2\x80\x94 missing or "
    "unreadable (TUSK.SQZ also accepted)\nCopy them there (or pass --game-dir) and run again.\n";

std::string report_for(const std::string& dir) {
    std::string text = kReport;
    return text.replace(text.find("%s"), 2, dir);
}

TEST(FirstRunLaunch, ScriptedAnswerEndsInPlayWithTheFolderSaved) {
    test::TempDir home;
    const fs::path game = QUORLIX_FIXTURE_GAME_DIR;
    const fs::path trace = home / "t.jsonl";
    const test::RunResult r =
        test::run_quorlix({"--play-frames", "30", "--trace", trace.string()}, home.path(),
                          {{"QUORLIX_FORCE_GUI", "1"},
                           {"QUORLIX_FIRSTRUN_ANSWER", "locate"},
                           {"QUORLIX_FIRSTRUN_DIR", game.string()},
                           {"QUORLIX_FIRSTRUN_PRESET", "hd"},
                           {"QUORLIX_UNTHROTTLED", "1"},
                           {"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out.rfind(report_for(".") + "Using game folder " + game.string() + " (saved to settings).\n", 0),
        0U)
        << r.out;
    // No second style question; the game plays the chosen folder.
    EXPECT_EQ(r.out.find("Style choice"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("quorlix 0.9.11 ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("game: level 1 (internal 1)\n"), std::string::npos) << r.err;
    const std::string ticks = test::read_text(trace);
    EXPECT_EQ(std::count(ticks.begin(), ticks.end(), '\n'), 30);
    EXPECT_EQ(test::read_text(home / "xdg/quorlix/play.json"),
              "{\n  \"aspect\": \"widescreen\",\n  \"enhanced\": true,\n  \"game_dir\": \"" + game.string() +
                  "\",\n  \"hd_profile\": \"omniscale\",\n  \"render_scale\": 4\n}\n");

    // The next launch, from a terminal, finds the folder in the settings.
    const test::RunResult again = test::run_quorlix({}, home.path(), {{"QUORLIX_NO_GUI", "1"}});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out.rfind("Game files found in " + game.string() + "\n\n", 0), 0U) << again.out;
}

// Without a GUI the scripted switches change nothing: the report and status 1.
TEST(FirstRunLaunch, TerminalLaunchOnlyReports) {
    test::TempDir home;
    make_game_folder(home / "game");
    const test::RunResult r = test::run_quorlix({}, home.path(),
                                                {{"QUORLIX_NO_GUI", "1"},
                                                 {"QUORLIX_FIRSTRUN_ANSWER", "locate"},
                                                 {"QUORLIX_FIRSTRUN_DIR", (home / "game").string()}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, report_for("."));
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(home / "xdg/quorlix/play.json"));
}

TEST(FirstRunLaunch, CancelledOrFruitlessDialogEndsWithStatusOne) {
    test::TempDir home;
    const fs::path partial = home / "partial";
    make_game_folder(partial);
    fs::remove(partial / "TUSKARIO.EXE");
    auto r = test::run_quorlix({}, home.path(), {{"QUORLIX_FIRSTRUN_ANSWER", "quit"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, report_for("."));

    r = test::run_quorlix(
        {}, home.path(), {{"QUORLIX_FIRSTRUN_ANSWER", "locate"}, {"QUORLIX_FIRSTRUN_DIR", partial.string()}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "first-run: no complete game folder after 3 scripted tries\n");
    EXPECT_FALSE(fs::exists(home / "xdg/quorlix/play.json"));
}

// With dummy video no message box opens, so the fallback window is drawn; the
// switch saves its picture and the run ends at once.
TEST(FirstRunLaunch, FallbackWindowPicture) {
    test::TempDir home;
    const fs::path shot = home / "nofiles.png";
    // Nothing that could show a box: no display, no desktop helper on the PATH.
    const test::ScopedEnv display("DISPLAY", std::nullopt);
    const test::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    const test::ScopedEnv path("PATH", (home / "bin").string());
    const test::RunResult r = test::run_quorlix(
        {"--game-dir", "/quorlix-test/no/such/../Tuskarion"}, home.path(),
        {{"QUORLIX_FORCE_GUI", "1"},
         {"QUORLIX_NOFILES_SHOT", shot.string()},
         {"QUORLIX_FONT", std::string(QUORLIX_SOURCE_DIR) + "/assets/fonts/NotoSans-Regular.ttf"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "The folder /quorlix-test/no/such/../Tuskarion does not exist.\n" +
                         report_for("/quorlix-test/no/such/../Tuskarion") + "video: driver dummy\n");
    const std::optional<test::RgbaImage> image = test::read_png(shot);
    ASSERT_TRUE(image.has_value()) << r.err;
    EXPECT_EQ(test::compare_with_golden(test::golden_path("app", "files_needed.png"), *image), "");
}

}  // namespace
}  // namespace quorlix
