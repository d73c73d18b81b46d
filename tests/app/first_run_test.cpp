#include "app/first_run.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "app/config_file.h"
#include "app/folder_chooser.h"
#include "app/layering.h"
#include "tests/app/app_support.h"

namespace quorlix::app {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

// Detection only checks that each file is there and not empty.
void make_game_folder(const fs::path& dir) {
    for (const char* name : {"FILESA.CUR", "FILESB.CUR", "FILESA.VGA", "FILESB.VGA", "TUSKARIO.EXE"}) {
        test::write_text(dir / name, "x");
    }
}

std::string shipped_noto() {
    return std::string(QUORLIX_SOURCE_DIR) + "/assets/fonts/NotoSans-Regular.ttf";
}

// In a UTF-8 locale a box keeps what Noto Sans shows and marks the rest; in
// another the box would end a line at its first character past ASCII, so
// every one of them is marked.
TEST(FirstRun, BoxGlyphsFollowTheLocaleAndTheFont) {
    const std::string folder =
        "Spiele/T\xC3\xBCsk\xC3\xA4rion \xC3\xB1 \xE6\xB8\xB8\xE6\x88\x8F \xE2\x80\x94 ok";
    EXPECT_EQ(BoxGlyphs(shipped_noto().c_str(), true).text(folder),
              "Spiele/T\xC3\xBCsk\xC3\xA4rion \xC3\xB1 ?? - ok");
    EXPECT_EQ(BoxGlyphs(shipped_noto().c_str(), false).text(folder), "Spiele/T?sk?rion ? ?? - ok");
    // Without its font a box cannot tell what it shows.
    EXPECT_EQ(BoxGlyphs("/quorlix-test/no-font.ttf", true).text(folder), "Spiele/T?sk?rion ? ?? - ok");
}

// The box takes its locale from the environment, as a locale object of its own.
TEST(FirstRun, BoxLocaleIsTheOneTheEnvironmentNames) {
    struct Case {
        const char* lc_all;
        bool utf8;
    };
    const Case cases[] = {{"C.UTF-8", true}, {"C", false}, {"POSIX", false}, {"xx_QQ.UTF-8", false}};
    for (const Case& c : cases) {
        const ScopedEnv lc_all("LC_ALL", c.lc_all);
        EXPECT_EQ(box_locale_is_utf8(), c.utf8) << c.lc_all;
    }
}

TEST(FirstRun, DialogTexts) {
    const std::string problems = "  FILESA.CUR \xE2\x80\x94 missing or unreadable\n";
    EXPECT_EQ(
        first_dialog_text("/games/t", problems),
        "Quorlix needs your original Tuskarion (1991) game files \xE2\x80\x94\nthe engine ships no game "
        "content.\n\nNothing usable was found in:\n  /games/t\n  FILESA.CUR \xE2\x80\x94 missing or "
        "unreadable\n\nA GOG copy of \"Tuskarion 1+2\" works out of the box; the\noriginal floppy-era "
        "DOS files work too.");
    EXPECT_EQ(incomplete_folder_text("/picked/", problems),
              "That folder does not hold a complete set:\n  /picked/\n  FILESA.CUR \xE2\x80\x94 missing or "
              "unreadable\n\nSelect the folder that contains the game's data files.");
}

// The box shows the folder with every letter its font has and a '?' for
// each one it lacks, never a shorter name; dashes and the ellipsis are plain.
TEST(FirstRun, BoxTextsShowTheFolder) {
    const BoxGlyphs glyphs(shipped_noto().c_str(), true);
    const FirstRunBoxTexts texts = first_run_box_texts(
        first_dialog_text("/home/p/Spiele/T\xC3\xBCsk\xC3\xA4rion \xC3\xB1 \xE6\xB8\xB8\xE6\x88\x8F",
                          "  FILESA.CUR \xE2\x80\x94 missing\n"),
        glyphs);
    EXPECT_EQ(texts.title, "Quorlix - game files needed");
    EXPECT_EQ(texts.labels,
              (std::array<std::string, 3>{"Quit", "Get the game (GOG)", "Locate game folder..."}));
    EXPECT_EQ(
        texts.message,
        "Quorlix needs your original Tuskarion (1991) game files -\nthe engine ships no game "
        "content.\n\nNothing usable was found in:\n  /home/p/Spiele/T\xC3\xBCsk\xC3\xA4rion \xC3\xB1 "
        "??\n  FILESA.CUR - missing\n\nA GOG copy of \"Tuskarion 1+2\" works out of the box; the\noriginal "
        "floppy-era DOS files work too.");
}

TEST(FirstRun, FallbackWindowLines) {
    const std::string problems =
        "  FILESA.CUR \xE2\x80\x94 present but zero bytes\n\n  TUSKARIO.EXE \xE2\x80\x94 missing\n";
    const std::vector<std::string> expected = {"Quorlix - game files needed",
                                               "",
                                               "Copy your own Tuskarion (1991) game files into:",
                                               "/games/tusk",
                                               "",
                                               "  FILESA.CUR - present but zero bytes",
                                               "  TUSKARIO.EXE - missing",
                                               "",
                                               "GOG's \"Tuskarion 1+2\" works; so do the original DOS files.",
                                               "",
                                               "Press any button to exit."};
    EXPECT_EQ(files_needed_lines("/games/old/../tusk", problems), expected);
    // A relative folder is shown from the working folder, with all its letters
    // (the window asks its font which ones it can draw).
    EXPECT_EQ(files_needed_lines("data/./x\xC3\xA9", "")[3],
              (fs::current_path() / "data/x\xC3\xA9").string());
    EXPECT_EQ(files_needed_lines("/Spiele/T\xC3\xBCsk\xC3\xA4rion \xC3\xB1 \xE6\xB8\xB8\xE6\x88\x8F", "")[3],
              "/Spiele/T\xC3\xBCsk\xC3\xA4rion \xC3\xB1 \xE6\xB8\xB8\xE6\x88\x8F");
}

// A scripted GUI launch in-process: a private play.json and the three
// answering switches.
class ScriptedDialog : public testing::Test {
protected:
    test::ConfigHome home_;
    test::TempDir dirs_;
    ScopedEnv answer_{"QUORLIX_FIRSTRUN_ANSWER", "locate"};
    ScopedEnv preset_{"QUORLIX_FIRSTRUN_PRESET", "hd"};
    // No chooser is found unless a test puts one there.
    ScopedEnv path_{"PATH", (dirs_ / "bin").string()};

    struct Ran {
        std::optional<std::string> folder;
        std::string preset;
        std::string out;
        std::string err;
    };

    static Ran run_dialog(const std::string& family = "desktop", const std::string& game_dir = "/nowhere") {
        Ran ran;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ran.folder = first_run_dialog(game_dir, "  FILESA.CUR \xE2\x80\x94 missing\n", &ran.preset, family,
                                      {}, presentation::read_dev_switches());
        ran.err = testing::internal::GetCapturedStderr();
        ran.out = testing::internal::GetCapturedStdout();
        return ran;
    }
};

TEST_F(ScriptedDialog, SavesTheFolderAndTheLookOfTheFamily) {
    struct Case {
        const char* family;
        const char* preset;
        const char* profile;
    };
    const Case cases[] = {
        {"desktop", "hd", "hd"},           {"desktop", "dos", "dos"},
        {"handheld", "hd", "hd-handheld"}, {"handheld", "dos", "dos-handheld"},
        {"no-such-family", "hd", "hd"},
    };
    const fs::path game = dirs_ / "my game/";
    make_game_folder(game);
    for (const Case& c : cases) {
        test::write_text(home_.file(), "{\"music_volume\": 80, \"game_dir\": \"/old\", \"enhanced\": \"x\"}");
        ScopedEnv dir("QUORLIX_FIRSTRUN_DIR", game.string());
        ScopedEnv preset("QUORLIX_FIRSTRUN_PRESET", c.preset);
        const Ran ran = run_dialog(c.family);
        ASSERT_TRUE(ran.folder.has_value()) << c.family;
        EXPECT_EQ(*ran.folder, game.string());
        EXPECT_EQ(ran.preset, c.profile);
        EXPECT_EQ(ran.out, "");
        ConfigMap expected = {{"music_volume", "80"}, {"game_dir", game.string()}};
        apply_profile(expected, c.profile, {});
        const ConfigMap saved = load_config_file(test::host_places());
        EXPECT_EQ(saved, expected) << c.family << "/" << c.preset;
        EXPECT_EQ(saved.at("game_dir").back(), '/') << "the folder is kept as chosen";
        EXPECT_EQ(saved.at("enhanced"), std::string(c.preset) == "hd" ? "true" : "false");
    }
}

// A play.json that cannot be read whole is left as it was: the chosen folder
// is used for this run and the refusal says why it is not remembered.
TEST_F(ScriptedDialog, NeverReplacesAFileItCouldNotReadWhole) {
    const fs::path game = dirs_ / "game";
    make_game_folder(game);
    ScopedEnv dir("QUORLIX_FIRSTRUN_DIR", game.string());
    fs::create_directories(home_.file().parent_path());
    for (const test::UnreadableConfig& c : test::unreadable_configs()) {
        if (c.stopped_at.empty()) continue;  // the unreadable kinds are the save's own tests
        SCOPED_TRACE(c.name);
        const std::string planted = c.plant(home_.file());
        const Ran ran = run_dialog();
        EXPECT_EQ(ran.folder, game.string());
        EXPECT_EQ(ran.err, "config: could not save " + home_.file().string() + " (" + c.refusal + ")\n");
        EXPECT_EQ(test::read_text(home_.file()), planted);
    }
}

TEST_F(ScriptedDialog, AnyOtherAnswerQuits) {
    make_game_folder(dirs_ / "game");
    ScopedEnv dir("QUORLIX_FIRSTRUN_DIR", (dirs_ / "game").string());
    for (const char* value : {"quit", "", "Locate", "locate "}) {
        ScopedEnv answer("QUORLIX_FIRSTRUN_ANSWER", value);
        const Ran ran = run_dialog();
        EXPECT_FALSE(ran.folder.has_value()) << value;
        EXPECT_EQ(ran.preset, "");
    }
    EXPECT_FALSE(fs::exists(home_.file()));
}

// Where a player would press Quit, a script that never finds the files
// gives up after a few folders, each time saying what is missing.
TEST_F(ScriptedDialog, AScriptThatNeverFindsTheFilesEnds) {
    const fs::path partial = dirs_ / "partial";
    make_game_folder(partial);
    fs::remove(partial / "FILESB.VGA");
    {
        ScopedEnv dir("QUORLIX_FIRSTRUN_DIR", partial.string());
        const Ran ran = run_dialog();
        EXPECT_FALSE(ran.folder.has_value());
        std::string said;
        for (int i = 0; i < kScriptedFolderTries; ++i) {
            said +=
                "That folder does not hold a complete set:\n  " + partial.string() +
                "\n  FILESB.VGA \xE2\x80\x94 missing or unreadable\n\nSelect the folder that contains the "
                "game's data files.\n";
        }
        EXPECT_EQ(ran.out, said);
        EXPECT_EQ(ran.err, "first-run: no complete game folder after 3 scripted tries\n");
    }
    {
        ScopedEnv empty("QUORLIX_FIRSTRUN_DIR", "");  // an empty answer
        const Ran ran = run_dialog();
        EXPECT_FALSE(ran.folder.has_value());
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.err, "first-run: no complete game folder after 3 scripted tries\n");
    }
    // No chooser on the PATH: each "Locate" says what can be done without one.
    ScopedEnv unset("QUORLIX_FIRSTRUN_DIR", std::nullopt);
    const Ran ran = run_dialog();
    EXPECT_FALSE(ran.folder.has_value());
    std::string said;
    for (int i = 0; i < kScriptedFolderTries; ++i) said += no_chooser_text("/nowhere") + "\n";
    EXPECT_EQ(ran.out, said);
    EXPECT_EQ(ran.err, "first-run: no complete game folder after 3 scripted tries\n");
    EXPECT_FALSE(fs::exists(home_.file()));
}

// Without a chooser the first box already offers "Check again", and says
// what can be done without one; with one on the PATH it offers to locate.
TEST_F(ScriptedDialog, TheFirstBoxOffersCheckAgainWhenNoChooserIsInstalled) {
    const std::string shown = "/home/p/game";
    const std::string problems = "  FILESA.CUR \xE2\x80\x94 missing\n";
    ASSERT_FALSE(folder_chooser_installed());
    const BoxGlyphs glyphs(shipped_noto().c_str(), true);
    FirstRunBoxTexts box = first_run_box_texts(opening_box_text(shown, problems, !folder_chooser_installed()),
                                               glyphs, !folder_chooser_installed());
    EXPECT_EQ(box.labels, (std::array<std::string, 3>{"Quit", "Get the game (GOG)", "Check again"}));
    EXPECT_EQ(box.message, glyphs.text(first_dialog_text(shown, problems) + "\n\n" + no_chooser_text(shown)));

    for (const char* chooser : {"zenity", "kdialog"}) {
        const fs::path bin = dirs_ / "bin";
        fs::create_directories(bin);
        test::write_text(bin / chooser, "#!/bin/sh\n");
        EXPECT_FALSE(folder_chooser_installed()) << "not executable";
        fs::permissions(bin / chooser, fs::perms::owner_all);
        EXPECT_TRUE(folder_chooser_installed()) << chooser;
        box = first_run_box_texts(opening_box_text(shown, problems, false), glyphs, false);
        EXPECT_EQ(box.labels[2], "Locate game folder...");
        EXPECT_EQ(box.message, glyphs.text(first_dialog_text(shown, problems)));
        fs::remove(bin / chooser);
    }
    fs::create_directories(dirs_ / "bin/zenity");
    EXPECT_FALSE(folder_chooser_installed()) << "a folder is no program";
    EXPECT_TRUE(program_on_path("sh", "/nowhere::/bin"));
    EXPECT_FALSE(program_on_path("sh", "/nowhere"));
    EXPECT_FALSE(program_on_path("bin/sh", "/"));
}

// Without a chooser the third button checks again, the game folder first:
// files copied there meanwhile are taken at the first press, under the
// folder's absolute name.
TEST_F(ScriptedDialog, CheckAgainFindsFilesCopiedIntoTheGameFolder) {
    const fs::path work = dirs_ / "work";
    make_game_folder(work / "game");
    fs::create_directories(work);
    const fs::path before = fs::current_path();
    fs::current_path(work);
    const Ran ran = run_dialog("desktop", "./game/");
    fs::current_path(before);
    ASSERT_TRUE(ran.folder.has_value()) << ran.out << ran.err;
    EXPECT_EQ(*ran.folder, (work / "game/").string());
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "");
    EXPECT_EQ(load_config_file(test::host_places()).at("game_dir"), (work / "game/").string());
}

TEST(FirstRun, NoChooserOffersWhatCanBeDone) {
    const std::string text = no_chooser_text("/home/p/game");
    EXPECT_EQ(text,
              "No folder chooser is installed (zenity or kdialog).\nCopy the game's data files into\n  "
              "/home/p/game\nand press \"Check again\". Or start Quorlix with --game-dir DIR,\nwhere DIR is "
              "the folder that holds them, or install one of the\nchoosers and press \"Check again\".");
    EXPECT_EQ(first_run_box_texts(text, BoxGlyphs(nullptr, false), true).labels,
              (std::array<std::string, 3>{"Quit", "Get the game (GOG)", "Check again"}));
}

TEST(FirstRun, ShownFolderIsAbsolute) {
    const std::string cwd = fs::current_path().string();
    struct Case {
        std::string given;
        std::string shown;
    };
    const Case cases[] = {
        {".", cwd + "/"},
        {"game/../other", cwd + "/other"},
        {"/games/t/./x", "/games/t/x"},
        {"/games/t", "/games/t"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown_folder(c.given), c.shown) << c.given;
}

}  // namespace
}  // namespace quorlix::app
