// The level's pause menu and quick keys driven by the menu script inside the
// real level loop: the settings answered from the running game, quitting,
// and a quicksave that a quickload brings back whole.
#include <gtest/gtest.h>

#include "presentation/play/platform_level.h"
#include "presentation/level/quicksave.h"
#include "tests/presentation/play/loop_rig.h"
#include "tests/support/png_io.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

using testing::loop_options;
using testing::LoopRig;

// "PAUSED": Resume, Save Game, Load Game, Options, Cheats, Restart Level,
// Quit; "CHEATS" opens on God mode; "QUIT": Quit to Title, Exit Game, Back.
TEST(LevelPause, GodModeFromTheCheatsThenExitGameQuitsTheProgram) {
    LoopRig rig;
    ASSERT_TRUE(rig.ok);
    // The tokens after the answer would resume play if it had not quit.
    const test::ScopedEnv script(
        "QUORLIX_MENU_SCRIPT",
        "wait esc down down down down enter enter esc down down enter down enter left enter esc wait wait");
    test::TempDir dir;
    GameOptions options = loop_options();
    options.trace = (dir.path() / "t.jsonl").string();
    EXPECT_EQ(rig.play(options), PlayResult::kQuit);
    EXPECT_TRUE(options.god);
    EXPECT_EQ(testing::lines_of(testing::read_text(options.trace)).size(), 1U);
}

// A quicksave taken in play, read back by the quickload key (which ends the
// run with the loaded save), gives a level that saves again to the very
// same state, every field of it.
TEST(LevelPause, QuickloadBringsBackTheQuicksavedStateWhole) {
    LoopRig rig;
    ASSERT_TRUE(rig.ok);
    test::TempDir dir;
    GameOptions options = loop_options();
    options.quicksave_path = (dir.path() / "quick.sav").string();
    std::string tokens;
    for (int i = 0; i < 12; ++i) tokens += "right wait ";
    tokens += "key:F6 wait wait wait key:F9 wait";
    {
        const test::ScopedEnv script("QUORLIX_MENU_SCRIPT", tokens);
        EXPECT_EQ(rig.play(options), PlayResult::kSaveLoaded);
    }
    const std::optional<SaveState> saved = load_from_file(options.quicksave_path);
    ASSERT_TRUE(saved.has_value());
    ASSERT_TRUE(rig.loaded.has_value());
    EXPECT_TRUE(*rig.loaded == *saved);

    // The next run starts from the loaded save and saves before its first tick.
    rig.save = rig.loaded;
    rig.loaded.reset();
    options.quicksave_path = (dir.path() / "again.sav").string();
    {
        const test::ScopedEnv script("QUORLIX_MENU_SCRIPT", "key:F6");
        EXPECT_EQ(rig.play(options), PlayResult::kQuit);  // the script ran out
    }
    const std::optional<SaveState> again = load_from_file(options.quicksave_path);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->header == saved->header);
    EXPECT_EQ(again->current, saved->current);
    EXPECT_EQ(again->stored, saved->stored);
    EXPECT_TRUE(*again == *saved);
}

// A "shot" token saves the picture of its tick, in play and paused alike.
TEST(LevelPause, ScriptShotsAreSavedInPlayAndPaused) {
    LoopRig rig;
    ASSERT_TRUE(rig.ok);
    test::TempDir dir;
    const test::ScopedEnv folder("QUORLIX_MENU_SCRIPT_DIR", dir.path().string());
    const test::ScopedEnv script("QUORLIX_MENU_SCRIPT", "wait shot esc shot");
    GameOptions options = loop_options();
    EXPECT_EQ(rig.play(options), PlayResult::kQuit);
    const std::optional<test::RgbaImage> playing = test::read_png(dir / "000.png");
    const std::optional<test::RgbaImage> paused = test::read_png(dir / "001.png");
    ASSERT_TRUE(playing.has_value());
    ASSERT_TRUE(paused.has_value());
    EXPECT_EQ(playing->width, 320);
    EXPECT_NE(playing->pixels, paused->pixels);  // the pause menu over the frozen frame
}

}  // namespace
}  // namespace quorlix::presentation
