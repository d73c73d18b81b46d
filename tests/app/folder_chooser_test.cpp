#include "app/folder_chooser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/config_file.h"
#include "tests/app/app_support.h"

namespace quorlix::app {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

// A folder name a shell would take apart in every way it can.
const std::string kAwkwardName =
    "My Games & Co/Tusk 'n' \"Spaces\"  $(touch pwned) `touch pwned2`; rm -f x | * \\ ?$HOME";

void make_game_folder(const fs::path& dir) {
    for (const char* name : {"FILESA.CUR", "FILESB.CUR", "FILESA.VGA", "FILESB.VGA", "TUSKARIO.EXE"}) {
        test::write_text(dir / name, "x");
    }
}

// A stand-in chooser on a PATH of its own: call n prints the file
// "answer_<n>" of its folder, or fails as a cancelled chooser when there is
// none; each call's arguments are logged one per line.
class FakeChooser {
public:
    explicit FakeChooser(const std::string& name) {
        fs::create_directories(dir_.path());
        const fs::path script = dir_ / name;
        const std::string d = dir_.path().string();
        test::write_text(script,
                         "#!/bin/sh\nPATH=/usr/bin:/bin\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + d +
                             "/args'; done\nn=$(ls '" + d + "' | grep -c '^call_')\ntouch '" + d +
                             "/call_'$n\ncat '" + d + "/answer_'$n || exit 1\n");
        chmod(script.c_str(), 0755);
    }
    void answer(int call, const std::string& text) const {
        test::write_text(dir_ / ("answer_" + std::to_string(call)), text);
    }
    std::string bin() const { return dir_.path().string(); }
    std::string args() const { return test::read_text(dir_ / "args"); }
    int calls() const {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            n += entry.path().filename().string().rfind("call_", 0) == 0 ? 1 : 0;
        }
        return n;
    }

private:
    test::TempDir dir_;
};

TEST(FolderChooser, AnswerIsTheLineWithoutItsBreaks) {
    struct Case {
        CommandOutput output;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {{true, 0, "/home/p/Games/TUSK/\n"}, "/home/p/Games/TUSK/"},
        {{true, 0, "/a b\r\n"}, "/a b"},
        {{true, 0, "/no/break"}, "/no/break"},
        {{true, 0, "\r\n"}, std::nullopt},
        {{true, 0, ""}, std::nullopt},
        {{true, 1, "/cancelled\n"}, std::nullopt},
        {{true, -1, "/killed\n"}, std::nullopt},
        {{false, -1, ""}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(chooser_answer(c.output), c.answer) << c.output.line;
}

TEST(FolderChooser, RunCommandReadsTheFirstLineAndTheStatus) {
    CommandOutput out = run_command(
        std::vector<std::string>{"sh", "-c", "printf 'first $(x) line\\nsecond\\n'; echo noise >&2; exit 3"});
    EXPECT_TRUE(out.started);
    EXPECT_EQ(out.status, 3);
    EXPECT_EQ(out.line, "first $(x) line\n");

    // More output than a pipe holds: read to the end, the line cut at 4095 bytes.
    out = run_command(std::vector<std::string>{"sh", "-c", "head -c 200000 /dev/zero | tr '\\0' x"});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.line, std::string(4095, 'x'));

    out = run_command(std::vector<std::string>{"quorlix-no-such-chooser"});
    EXPECT_FALSE(out.started);
    EXPECT_FALSE(run_command({}).started);
}

TEST(FolderChooser, ZenityAnswerIsTakenLiterally) {
    FakeChooser zenity("zenity");
    zenity.answer(0, "/games/" + kAwkwardName + "\n");
    ScopedEnv path("PATH", zenity.bin());
    test::TempDir cwd;
    const fs::path old = fs::current_path();
    fs::current_path(cwd.path());
    const ChosenFolder chosen = choose_folder();
    fs::current_path(old);
    EXPECT_TRUE(chosen.chooser_found);
    EXPECT_EQ(chosen.folder, "/games/" + kAwkwardName);
    EXPECT_EQ(zenity.args(), "--file-selection\n--directory\n--title=Select your Tuskarion game folder\n");
    EXPECT_TRUE(fs::is_empty(cwd.path())) << "nothing of the name ran";
}

// kdialog serves when there is no zenity; a chooser that starts decides,
// even when the player cancels it.
TEST(FolderChooser, KdialogWhenNoZenityAndTheFirstThatStartsDecides) {
    FakeChooser kdialog("kdialog");
    kdialog.answer(0, "/from kdialog\n");
    {
        ScopedEnv path("PATH", kdialog.bin());
        EXPECT_EQ(choose_folder().folder, "/from kdialog");
        EXPECT_EQ(kdialog.args(), "--title\nSelect your Tuskarion game folder\n--getexistingdirectory\n");
    }
    FakeChooser zenity("zenity");  // no answer: cancelled
    ScopedEnv path("PATH", zenity.bin() + ":" + kdialog.bin());
    const ChosenFolder cancelled = choose_folder();
    EXPECT_TRUE(cancelled.chooser_found);
    EXPECT_EQ(cancelled.folder, std::nullopt);
    EXPECT_EQ(zenity.calls(), 1);
    EXPECT_EQ(kdialog.calls(), 1);

    test::TempDir empty;
    ScopedEnv no_chooser("PATH", empty.path().string());
    EXPECT_FALSE(choose_folder().chooser_found);
}

// The whole program: a GUI launch whose chooser first picks a folder that
// lacks a file, then the awkwardly named one holding the synthetic game; the
// name reaches play.json and the game unchanged.
TEST(FolderChooser, GuiLaunchSavesTheChosenFolderAsItIs) {
    test::TempDir home;
    const fs::path game = home / kAwkwardName;
    fs::create_directories(game);
    fs::copy(QUORLIX_FIXTURE_GAME_DIR, game);
    const fs::path partial = home / "partial";
    make_game_folder(partial);
    fs::remove(partial / "FILESA.VGA");
    FakeChooser zenity("zenity");
    zenity.answer(0, partial.string() + "\n");
    zenity.answer(1, game.string() + "\n");

    const ScopedEnv path("PATH", zenity.bin());  // the program inherits it
    const test::RunResult r = test::run_quorlix({"--play-frames", "5"}, home.path(),
                                                {{"QUORLIX_FIRSTRUN_ANSWER", "locate"},
                                                 {"QUORLIX_FIRSTRUN_PRESET", "dos"},
                                                 {"QUORLIX_UNTHROTTLED", "1"},
                                                 {"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(zenity.calls(), 2);
    EXPECT_NE(r.out.find("That folder does not hold a complete set:\n  " + partial.string() +
                         "\n  FILESA.VGA \xE2\x80\x94 missing or unreadable\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Using game folder " + game.string() + " (saved to settings).\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("game: level 1 (internal 1)\n"), std::string::npos) << r.err;
    ScopedEnv xdg("XDG_CONFIG_HOME", (home / "xdg").string());
    EXPECT_EQ(load_config_file(test::host_places()).at("game_dir"), game.string());
    EXPECT_FALSE(fs::exists(home / "pwned"));
    EXPECT_FALSE(fs::exists(home / "pwned2"));
}

}  // namespace
}  // namespace quorlix::app
