/*
 * Runs the built program in throwaway home folders and checks how it starts: exit status, the text
 * on standard output and standard error, and the settings file it leaves behind. Most tests go
 * through `run_quorlix`, while a few call the start-up functions directly to cover the panel text,
 * the desktop-launch rule and the game-folder line. `make_game_folder` supplies files that pass
 * detection but cannot be read as archives, so a run that gets as far as the title ends there with
 * status 1. Statuses carry meaning across the tests: 2 for a refused setting, 1 for missing or
 * unreadable game files. The last test starts the program without waiting for it, closes its error
 * box on a private X server, and then collects the result.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/launch.h"
#include "tests/app/app_support.h"
#include "tests/app/xvfb.h"
#include "tests/support/external_tool.h"

namespace quorlix::app {
namespace {

namespace fs = std::filesystem;
using test::run_quorlix;
using test::ScopedEnv;

// Without this a test run has no terminal on standard input or standard error and counts as a
// desktop launch, which implies play and asks for a style. Tests that want the plain command-line
// behaviour pass it.
const std::pair<std::string, std::string> kNoGui{"QUORLIX_NO_GUI", "1"};

// Read from the source tree, so a change to the help text needs the golden file changed with it.
std::string golden_help() {
    return test::read_text(std::string(QUORLIX_SOURCE_DIR) + "/tests/app/golden/help.txt");
}

// Detection only checks that each file is there and not empty.
void make_game_folder(const fs::path& dir) {
    // One byte each is enough to be found, but none of these is a readable archive. A test that
    // adds --play therefore expects the unreadable-files message and status 1, not a running game.
    for (const char* name : {"FILESA.CUR", "FILESB.CUR", "FILESA.VGA", "FILESB.VGA", "TUSKARIO.EXE"}) {
        test::write_text(dir / name, "x");
    }
}

// Help is printed even though the game folder named before the flag does not exist, and nothing
// reaches standard error.
TEST(StartUp, HelpAndVersion) {
    test::TempDir home;
    fs::create_directories(home / "old-cache" / "quorlix");
    test::write_text(home / "old-cache" / "quorlix" / "0123456789abcdef.bin", "x");
    for (const char* flag : {"--help", "-h"}) {
        const auto r = run_quorlix({"--game-dir", (home / "nowhere").string(), flag}, home.path(),
                                   {kNoGui, {"QUORLIX_CACHE_DIR", (home / "old-cache/quorlix").string()}});
        EXPECT_EQ(r.status, 0) << flag;
        EXPECT_EQ(r.out, golden_help()) << flag;
        EXPECT_EQ(r.err, "") << flag;
    }
    // The folder named by QUORLIX_CACHE_DIR is gone after the help runs, along with the .bin file
    // in it, so even a run that just prints help clears the old cache.
    EXPECT_FALSE(fs::exists(home / "old-cache/quorlix"));

    const auto v = run_quorlix({"--version"}, home.path(), {kNoGui});
    EXPECT_EQ(v.status, 0);
    // `rfind(text, 0) == 0` is a starts-with test, used throughout: the search may match at
    // position 0 and nowhere else. What follows the bracket is left open here.
    EXPECT_EQ(v.out.rfind("quorlix 0.9.11 (", 0), 0U) << v.out;
    EXPECT_EQ(v.out.back(), '\n');
}

// 9 is the first value above the accepted range of 0 to 8. The message goes to standard error
// alone, and the missing game files are never mentioned.
TEST(StartUp, BadFlagEndsWithStatusTwo) {
    test::TempDir home;
    const auto r = run_quorlix({"--level", "9"}, home.path(), {kNoGui});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err,
        "quorlix: --level must be 0 (intro/title), 1-7 (play levels, display numbering) or 8 (win ending) "
        "(got '9')\n");
}

// Covers three folders in turn: files directly inside, files two levels down, and an incomplete
// set.
TEST(StartUp, ReportsTheGameFiles) {
    test::TempDir home;
    const fs::path game = home / "game";
    make_game_folder(game);
    auto r = run_quorlix({"--game-dir", game.string()}, home.path(), {kNoGui});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Game files found in " + game.string() + "\n\n" + golden_help());

    // The files lie in Data/Tusk below the folder given, and the report must name the folder where
    // they were found, not the one on the command line.
    const fs::path store = home / "store";
    make_game_folder(store / "Data" / "Tusk");
    r = run_quorlix({"--game-dir", store.string()}, home.path(), {kNoGui});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Game files found in " + (store / "Data" / "Tusk").string() + "\n\n", 0), 0U)
        << r.out;

    // Five files are wanted and three are here. The lower-case filesb.vga counts as FILESB.VGA, so
    // neither VGA file is reported. The empty FILESA.CUR is reported as zero bytes, which keeps it
    // apart from FILESB.CUR, which is not there at all.
    const fs::path partial = home / "partial";
    test::write_text(partial / "FILESA.VGA", "x");
    test::write_text(partial / "filesb.vga", "x");
    test::write_text(partial / "FILESA.CUR", "");
    r = run_quorlix({"--game-dir", partial.string(), "--play"}, home.path(), {kNoGui});
    // Even with --play the run stops at the report, before any game start.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Quorlix needs your original Tuskarion game files.\nMissing in " + partial.string() +
                  ":\n  FILESA.CUR \xE2\x80\x94 present but zero bytes\n  FILESB.CUR \xE2\x80\x94 missing or "
                  "unreadable\n  TUSKARIO.EXE \xE2\x80\x94 missing or unreadable (TUSK.SQZ also accepted)\n"
                  "Copy them there (or pass --game-dir) and run again.\n");
}

TEST(StartUp, GameDirComesFromTheConfigWhenNotGiven) {
    test::TempDir home;
    const fs::path game = home / "game";
    make_game_folder(game);
    // The path goes into the JSON unescaped, which works as long as the temporary folder's name
    // holds no quote or backslash.
    test::write_text(home / "xdg/quorlix/play.json", "{\"game_dir\": \"" + game.string() + "\"}");
    const auto r = run_quorlix({}, home.path(), {kNoGui});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Game files found in " + game.string() + "\n", 0), 0U) << r.out;
}

// The home folder holds no game files, so both runs stop at the missing-files report. The panel
// line must already be out by then, and it is all that standard error holds.
TEST(StartUp, HandheldProfileReportsThePanel) {
    test::TempDir home;
    auto r = run_quorlix({"--profile", "dos-handheld", "--game-dir", home.path().string()}, home.path(),
                         {kNoGui, {"QUORLIX_PANEL", "1024x768"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "display: panel 1024x768 (Enhanced auto: x3, 4:3)\n");

    // The same panel value under a desktop profile says nothing: the variable supplies a size but
    // does not cause the probe.
    r = run_quorlix({"--profile", "hd", "--game-dir", home.path().string()}, home.path(),
                    {kNoGui, {"QUORLIX_PANEL", "1024x768"}});
    EXPECT_EQ(r.err, "");
}

TEST(StartUp, PanelTextAndLine) {
    struct Case {
        const char* text;
        const char* line;
    };
    // The scales agree with the largest whole multiple of 320x200 that fits, held at 4. For
    // 1280x720, 720 / 200 = 3.6 gives x3; 1920x1080 has room for 5 but shows x4. Spaces around the
    // numbers are accepted, while a capital X, a missing number or trailing text gives 0x0, shown
    // with x3 and widescreen. A negative width is kept in the text but gets that same fallback.
    // The largest 32-bit int on both sides must not overflow the sums, and being square it counts
    // as 4:3.
    const Case cases[] = {
        {"1024x768", "display: panel 1024x768 (Enhanced auto: x3, 4:3)\n"},
        {"1280x800", "display: panel 1280x800 (Enhanced auto: x4, widescreen)\n"},
        {"1280x720", "display: panel 1280x720 (Enhanced auto: x3, widescreen)\n"},
        {"800x480", "display: panel 800x480 (Enhanced auto: x2, widescreen)\n"},
        {"1920x1080", "display: panel 1920x1080 (Enhanced auto: x4, widescreen)\n"},
        {" 1280 x 800 ", "display: panel 1280x800 (Enhanced auto: x4, widescreen)\n"},
        {"2147483647x2147483647", "display: panel 2147483647x2147483647 (Enhanced auto: x4, 4:3)\n"},
        {"1280X800", "display: panel 0x0 (Enhanced auto: x3, widescreen)\n"},
        {"1280x", "display: panel 0x0 (Enhanced auto: x3, widescreen)\n"},
        {"x800", "display: panel 0x0 (Enhanced auto: x3, widescreen)\n"},
        {"1280x800px", "display: panel 0x0 (Enhanced auto: x3, widescreen)\n"},
        {"-5x800", "display: panel -5x800 (Enhanced auto: x3, widescreen)\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(panel_line(parse_panel(c.text)), c.line) << c.text;
}

TEST(StartUp, OnlyHandheldProfilesProbeThePanel) {
    struct Case {
        const char* profile;
        const char* default_profile;
        bool probes;
    };
    // One handheld name in either place is enough. "deck" is not a known profile and does not
    // probe, nor do two empty names.
    const Case cases[] = {
        {"", "", false},
        {"", "hd-handheld", true},
        {"dos-handheld", "", true},
        {"hd", "", false},
        {"hd", "dos", false},
        {"hd", "hd-handheld", true},  // each name is asked on its own
        {"dos-handheld", "hd", true},
        {"", "deck", false},
    };
    for (const Case& c : cases) {
        // Built afresh for each case so that no field carries over from the one before.
        CliArgs args;
        args.profile = c.profile;
        args.default_profile = c.default_profile;
        EXPECT_EQ(detect_panel(args), c.probes) << c.profile << " / " << c.default_profile;
    }
}

// A desktop --profile leaves the handheld default's "auto" render scale in
// place, so the panel it follows is still probed.
TEST(StartUp, HandheldDefaultUnderADesktopProfileStillProbes) {
    test::TempDir home;
    const auto r = run_quorlix(
        {"--profile", "dos", "--default-profile", "hd-handheld", "--game-dir", home.path().string()},
        home.path(), {kNoGui, {"QUORLIX_PANEL", "1920x1080"}});
    // The status comes from the missing game files in the empty home folder, not from the pair of
    // profiles.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "display: panel 1920x1080 (Enhanced auto: x4, widescreen)\n");
}

// Settles which variable wins when several are set. The switches are read again before each check
// because the environment changes in between.
TEST(StartUp, GuiLaunchRule) {
    ScopedEnv no_gui("QUORLIX_NO_GUI", "1");
    ScopedEnv force("QUORLIX_FORCE_GUI", "1");
    ScopedEnv answer("QUORLIX_FIRSTRUN_ANSWER", "");
    // With both "no" and "force" at 1, "no" wins.
    EXPECT_FALSE(launched_from_gui(presentation::read_dev_switches().startup));
    {
        // "0" counts as off here, not merely as set, so the outer force value takes effect. The
        // variables declared in this block replace the outer ones until it ends.
        ScopedEnv no("QUORLIX_NO_GUI", "0");
        EXPECT_TRUE(launched_from_gui(presentation::read_dev_switches().startup));
        ScopedEnv off("QUORLIX_FORCE_GUI", "0");
        EXPECT_TRUE(
            launched_from_gui(presentation::read_dev_switches().startup));  // FIRSTRUN_ANSWER set, even empty
    }
}

// Standard error on a terminal makes a terminal launch even when standard
// input is a pipe; standard output is never asked.
TEST(StartUp, GuiLaunchRuleAsksTheTerminal) {
    // All three variables must be out of the way, since any of them could decide the matter before
    // the terminals are asked.
    ScopedEnv no_gui("QUORLIX_NO_GUI", std::nullopt);
    ScopedEnv force("QUORLIX_FORCE_GUI", std::nullopt);
    ScopedEnv answer("QUORLIX_FIRSTRUN_ANSWER", std::nullopt);
    // A pseudo-terminal stands in for a real one, so the test also works where none is attached.
    // O_NOCTTY keeps it from becoming the test process's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int tty = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0);
    const int pipe_in = test::open_system_null(O_RDONLY);
    ASSERT_GE(pipe_in, 0);
    // Copies of the test's own streams, taken before they are redirected, so that they can be put
    // back afterwards.
    const int saved_in = dup(0);
    const int saved_err = dup(2);

    // From here until standard input is restored the answers are just stored. A failed check in
    // between would print to a redirected stream, and an early return would leave the whole test
    // process with the wrong streams.
    dup2(pipe_in, 0);
    dup2(pipe_in, 2);
    const bool neither = launched_from_gui(presentation::read_dev_switches().startup);
    dup2(tty, 2);
    const bool err_on_tty = launched_from_gui(presentation::read_dev_switches().startup);
    // Standard error goes back before standard input gets the terminal, so the pseudo-terminal is
    // on one stream at a time.
    dup2(saved_err, 2);
    dup2(tty, 0);
    const bool in_on_tty = launched_from_gui(presentation::read_dev_switches().startup);
    dup2(saved_in, 0);

    // Closing these is harmless to streams 0 and 2, which hold their own duplicates by now.
    for (int fd : {master, tty, pipe_in, saved_in, saved_err}) close(fd);
    EXPECT_TRUE(neither);
    EXPECT_FALSE(err_on_tty);
    EXPECT_FALSE(in_on_tty);
}

TEST(StartUp, SaveConfigKeepsTheOtherKeys) {
    test::TempDir home;
    const fs::path file = home / "xdg/quorlix/play.json";
    // The keys are deliberately not in alphabetical order: the saved file comes out sorted, with
    // render_scale changed from 4 to 2 and the other two values untouched.
    test::write_text(file, "{\"music_volume\": 80, \"aspect\": \"4:3\", \"render_scale\": 4}");
    const auto r = run_quorlix({"--save-config", "--render-scale", "2"}, home.path(), {kNoGui});
    EXPECT_EQ(r.status, 1);  // no game files in the working folder
    EXPECT_EQ(r.out.rfind("Saved settings to " + file.string() + "\n", 0), 0U) << r.out;
    EXPECT_EQ(test::read_text(file),
              "{\n  \"aspect\": \"4:3\",\n  \"music_volume\": 80,\n  \"render_scale\": 2\n}\n");
}

TEST(StartUp, UncreatableConfigFolderIsSaidAndTheRunGoesOn) {
    test::TempDir home;
    // A plain file where the settings folder's parent should be makes creating the folders fail
    // with "Not a directory", whatever rights the test runs with.
    test::write_text(home / "xdg", "not a folder");
    const auto r = run_quorlix({"--save-config"}, home.path(), {kNoGui});
    EXPECT_EQ(r.status, 1);  // no game files in the working folder: the run went on to look for them
    const std::string file = (home / "xdg/quorlix/play.json").string();
    EXPECT_EQ(r.err.rfind("config: could not save " + file + " (Not a directory)\n", 0), 0U) << r.err;
    EXPECT_NE(r.out.find("Quorlix needs your original Tuskarion game files."), std::string::npos) << r.out;
}

// A play.json that is a folder is said with the reason; start-up goes on
// without saved settings.
TEST(StartUp, UnreadableConfigIsNoConfig) {
    test::TempDir home;
    const fs::path file = home / "xdg/quorlix/play.json";
    // Makes play.json itself a folder, parents included, so that it exists but cannot be read as a
    // file.
    fs::create_directories(file);
    const std::string report = "The folder " + (home / "nowhere").string() +
                               " does not exist.\nQuorlix needs your original Tuskarion game files.\n";
    auto r = run_quorlix({"--game-dir", (home / "nowhere").string()}, home.path(), {kNoGui});
    EXPECT_EQ(r.status, 1);  // the missing-files report, not a start-up failure
    EXPECT_EQ(r.out.rfind(report, 0), 0U) << r.out;
    const std::string said =
        "quorlix: cannot read " + file.string() + ": Is a directory \xE2\x80\x94 no saved settings apply\n";
    EXPECT_EQ(r.err, said);

    // Saving over it is refused with the reason and start-up goes on.
    r = run_quorlix({"--save-config", "--game-dir", (home / "nowhere").string()}, home.path(), {kNoGui});
    EXPECT_EQ(r.status, 1);
    // The read failure is said first and the refused save second. Saving keeps the keys already in
    // the file, so it depends on having read them.
    EXPECT_EQ(r.err.rfind(said + "config: could not save " + file.string() +
                              " (the file could not be read: Is a directory \xE2\x80\x94 fix or remove it)\n",
                          0),
              0U)
        << r.err;
    EXPECT_EQ(r.out.find("Saved settings"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.rfind(report, 0), 0U) << r.out;
}

// A value play.json holds is refused under its key and the file's name; a
// huge play.json is not read at all, so the same value never reaches the
// check and the game starts (and stops at the folder's empty archives).
TEST(StartUp, PlayJsonValuesAreNamedAndAHugeFileIsNotRead) {
    test::TempDir home;
    make_game_folder(home / "game");
    const fs::path file = home / "xdg/quorlix/play.json";
    fs::create_directories(file.parent_path());
    // Valid JSON with one unsupported value, so the refusal is about the value and not about the
    // file's form.
    test::write_text(file, "{\"enhanced\": true, \"hd_profile\": \"xbrz9\"}");
    const std::vector<std::string> play = {"--game-dir", (home / "game").string(), "--play"};
    auto r = run_quorlix(play, home.path(), {kNoGui});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "quorlix: hd_profile 'xbrz9' in " + file.string() +
                         " is not supported.  Supported profiles: native, retro, smooth, eagle, xbrz, mmpx, "
                         "omniscale.\n");

    // Growing the file to 300 MiB keeps the same JSON at its front. Had the program read that
    // part, hd_profile would be refused with status 2 again; status 1 and no mention of the key
    // show that it did not.
    fs::resize_file(file, std::uintmax_t{300} << 20);  // the rest reads as zero bytes
    r = run_quorlix(play, home.path(), {kNoGui});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind("quorlix: " + file.string() +
                              " is over 1 MiB \xE2\x80\x94 not read, no saved settings apply\n",
                          0),
              0U)
        << r.err;
    EXPECT_EQ(r.err.find("hd_profile"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("quorlix: cannot read the game files in "), std::string::npos) << r.err;
}

TEST(StartUp, PlayOnATerminalTipsThenStartsTheGame) {
    test::TempDir home;
    make_game_folder(home / "game");
    auto r = run_quorlix({"--game-dir", (home / "game").string(), "--play"}, home.path(), {kNoGui});
    // The game starts at the title, which cannot read the folder's empty
    // archives: the message about unreadable game files, status 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind(
                  "Tip: choose Classic or Enhanced with --profile dos|hd (or in Options -> Style; saved for "
                  "next time).\n",
                  0),
              0U)
        << r.out;
    EXPECT_EQ(r.err.rfind("quorlix 0.9.11 (", 0), 0U) << r.err;
    EXPECT_NE(r.err.find("quorlix: cannot read the game files in " + (home / "game").string() + "\n"),
              std::string::npos)
        << r.err;
    // Showing the tip is not a choice of style, so no settings file may appear.
    EXPECT_FALSE(fs::exists(home / "xdg/quorlix/play.json"));

    // A bad value is refused before the tip is printed, hence the empty standard output.
    r = run_quorlix({"--game-dir", (home / "game").string(), "--play", "--profile", "hd", "--aspect", "tall"},
                    home.path(), {kNoGui});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quorlix: --aspect must be 'keep', '4:3', 'stretch', or 'widescreen' (got 'tall')\n");
}

// Leaves out `kNoGui` on purpose, since the style question belongs to desktop launches.
// QUORLIX_FIRSTRUN_PRESET supplies the answer, so no window has to be operated.
TEST(StartUp, GuiLaunchAsksForTheStyleOnce) {
    test::TempDir home;
    make_game_folder(home / "game");
    const fs::path file = home / "xdg/quorlix/play.json";
    // No terminal on either end: play is implied.
    auto r = run_quorlix({"--game-dir", (home / "game").string()}, home.path(),
                         {{"QUORLIX_FIRSTRUN_PRESET", "hd"}});
    EXPECT_EQ(r.status, 1);  // the title cannot read the empty archives
    EXPECT_EQ(r.out.rfind("Style choice (hd) saved to " + file.string() + "\n", 0), 0U) << r.out;
    // Choosing "hd" stores four separate settings rather than the preset's name.
    EXPECT_EQ(test::read_text(file),
              "{\n  \"aspect\": \"widescreen\",\n  \"enhanced\": true,\n  \"hd_profile\": \"omniscale\",\n"
              "  \"render_scale\": 4\n}\n");

    // A different preset is offered this time, so asking again would show up as a second "Style
    // choice" line.
    r = run_quorlix({"--game-dir", (home / "game").string()}, home.path(),
                    {{"QUORLIX_FIRSTRUN_PRESET", "dos"}});
    EXPECT_EQ(r.out.find("Style choice"), std::string::npos)
        << r.out;  // the saved "enhanced" key means a style was chosen
}

// With both variables empty the run must still get past the settings and the tip to the title,
// where the unreadable archives end it.
TEST(StartUp, EmptyHomeIsNoCrash) {
    test::TempDir home;
    make_game_folder(home / "game");
    const auto r = run_quorlix({"--game-dir", (home / "game").string(), "--play"}, home.path(),
                               {kNoGui, {"HOME", ""}, {"XDG_CONFIG_HOME", ""}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Tip: ", 0), 0U) << r.out;
    EXPECT_NE(r.err.find("quorlix: cannot read the game files in "), std::string::npos) << r.err;
}

TEST(StartUp, ModesRunInOrder) {
    test::TempDir home;
    // --list-midi-ports comes first on the command line, yet the render-sfx message opens standard
    // error: the order of the flags does not decide which mode runs.
    auto r = run_quorlix({"--list-midi-ports", "--render-sfx", "all"}, home.path(), {kNoGui});
    EXPECT_EQ(r.status, 77);
    EXPECT_EQ(r.err.rfind("render-sfx: ", 0), 0U) << r.err;

    // Unlike a refused flag value, an unknown default profile does not give status 2. The home
    // folder given here holds no game files.
    r = run_quorlix({"--default-profile", "deck", "--game-dir", home.path().string()}, home.path(), {kNoGui});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("quorlix: unknown --default-profile 'deck'", 0), 0U) << r.err;
}

// A folder that does not exist, or a file, is said to be so before the
// missing-files report.
TEST(StartUp, AWrongGameFolderIsSaidFirst) {
    test::TempDir home;
    test::write_text(home / "a-file", "x");
    const std::string report_tail =
        "  FILESA.CUR \xE2\x80\x94 missing or unreadable\n  FILESB.CUR \xE2\x80\x94 missing or unreadable\n"
        "  FILESA.VGA \xE2\x80\x94 missing or unreadable\n  FILESB.VGA \xE2\x80\x94 missing or unreadable\n"
        "  TUSKARIO.EXE \xE2\x80\x94 missing or unreadable (TUSK.SQZ also accepted)\n"
        "Copy them there (or pass --game-dir) and run again.\n";
    struct Case {
        std::string dir;
        std::string first;
    };
    // A path below a plain file is reported as not existing, while the file itself is reported as
    // no folder. An existing folder adds no line of its own.
    const Case cases[] = {
        {(home / "nowhere").string(), "The folder " + (home / "nowhere").string() + " does not exist.\n"},
        {(home / "a-file").string(), (home / "a-file").string() + " is not a folder.\n"},
        {(home / "a-file/below").string(),
         "The folder " + (home / "a-file/below").string() + " does not exist.\n"},
        {home.path().string(), ""},  // a folder: the report alone
    };
    for (const Case& c : cases) {
        const auto r = run_quorlix({"--game-dir", c.dir}, home.path(), {kNoGui});
        EXPECT_EQ(r.status, 1) << c.dir;
        // Compared whole, so the extra line must come first and the folder must appear exactly as
        // it was typed.
        EXPECT_EQ(r.out, c.first + "Quorlix needs your original Tuskarion game files.\nMissing in " + c.dir +
                             ":\n" + report_tail)
            << c.dir;
        // The same line asked of the function directly, which ties its result to what the program
        // prints.
        EXPECT_EQ(game_dir_line(c.dir), c.first);
    }
    // An empty name is quoted, not left as a gap in the line.
    EXPECT_EQ(game_dir_line(""), "The folder \"\" does not exist.\n");
}

// Level data that cannot be loaded ends a scripted run with status 1.
TEST(StartUp, DamagedLevelDataEndsWithStatusOne) {
    test::TempDir home;
    const fs::path game = test::damaged_game(home / "game");
    // No level is named, but --play-frames makes this a scripted run that loads level data instead
    // of stopping at the title, so the message differs from the title's. The dummy driver spares
    // the test a sound device.
    const auto r = run_quorlix({"--game-dir", game.string(), "--play", "--play-frames", "2"}, home.path(),
                               {kNoGui, {"SDL_AUDIODRIVER", "dummy"}, {"QUORLIX_UNTHROTTLED", "1"}});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("game: could not load level data from " + game.string() + "\n"), std::string::npos)
        << r.err;
}

// Without a sound card the sound library's own lines stay out of standard
// error; the program says once that it runs silent.
TEST(StartUp, NoSoundCardLeavesOnlyOurOwnLine) {
    test::TempDir home;
    // Asking SDL for its ALSA driver by name brings the ALSA library into play, whose own
    // complaints about a missing card begin with "ALSA lib".
    const auto r =
        run_quorlix({"--game-dir", QUORLIX_FIXTURE_GAME_DIR, "--play", "--play-frames", "2"}, home.path(),
                    {kNoGui, {"SDL_AUDIODRIVER", "alsa"}, {"QUORLIX_UNTHROTTLED", "1"}});
    EXPECT_EQ(r.status, 0) << r.err;
    // Checked before the skip below, so it also holds on machines that do have a card.
    EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
    // Where a card is there after all, nothing is said about it at all.
    if (r.err.find("running silent") == std::string::npos) GTEST_SKIP() << "this machine has a sound device";
    EXPECT_NE(r.err.find("audio: could not open an audio device ("), std::string::npos) << r.err;
}

// Whether a child started by `spawn_quorlix` still runs; it is not reaped.
bool still_runs(pid_t child) {
    // Zeroed first, because a zero si_pid is what tells "nothing to report yet" from an exit.
    siginfo_t info{};
    // WNOHANG returns at once, and WNOWAIT leaves an ended child in place so that `finish_quorlix`
    // can still collect its status. If the call itself fails the answer is false, which ends the
    // waiting loop.
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// Started from a desktop, a failure that ends the program is shown in a box
// (a window of a real X server), which the player closes with Return.
TEST(StartUp, DesktopLaunchShowsWhyItEnds) {
    if (!test::have_tool("Xvfb") || !test::have_tool("xdotool") || !test::have_tool("xwininfo"))
        GTEST_SKIP() << "needs Xvfb, xdotool and xwininfo";
    // The X11 box draws with the server's core fonts.
    if (!fs::exists("/usr/share/fonts/X11/misc")) GTEST_SKIP() << "needs xfonts-base";
    test::TempDir home;
    const fs::path game = test::damaged_game(home / "damaged");
    struct Case {
        const char* name;
        fs::path dir;
        std::string play_json;
        int status;
        std::string said;
    };
    // One failure from the game with status 1 and one refused setting with status 2, as both must
    // reach the box. The second expects the path under "run", so that name must match the folder
    // used in the loop.
    const Case cases[] = {
        {"damaged file", game, "", 1,
         "game: FILESA.CUR in " + game.string() + " is damaged: archive truncated: data for entry "},
        {"refused play.json value", QUORLIX_FIXTURE_GAME_DIR, "{\"display_mode\": \"gpx\"}", 2,
         "display_mode in " + (home / "run/xdg/quorlix/play.json").string() + " must be"},
    };
    // Declared outside the loop, so one server serves both cases.
    const test::Xvfb x(home.path());
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    // The box is found by its title (a UTF-8 name, which xdotool's search
    // does not read) and closed as a player would.
    const std::string close = "id=$(DISPLAY=" + x.display() +
                              " xwininfo -root -tree | awk '/\"Quorlix - error\"/ {print $1; exit}'); "
                              "[ -n \"$id\" ] && DISPLAY=" +
                              x.display() + " xdotool key --window \"$id\" Return >/dev/null 2>&1";
    for (const Case& c : cases) {
        const fs::path run = home / "run";
        // A fresh folder for each case keeps settings from one run out of the next.
        fs::remove_all(run);
        fs::create_directories(run);
        if (!c.play_json.empty()) test::write_text(run / "xdg/quorlix/play.json", c.play_json);
        // Both switches are set so that the run counts as a desktop launch even when the tests are
        // started from a terminal. The call returns while the program still runs, which leaves the
        // test free to press the key.
        const pid_t child = test::spawn_quorlix(
            {"--game-dir", c.dir.string(), "--profile", "dos", "--level", "1"}, run,
            x.game_env({{"QUORLIX_NO_GUI", "0"}, {"QUORLIX_FORCE_GUI", "1"}, {"QUORLIX_UNTHROTTLED", "1"}}));
        ASSERT_GT(child, 0);
        bool closed = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Tries every 200 ms until the box is closed, the child has ended by itself or 60 seconds
        // are over. The steady clock keeps the limit right if the system time is changed.
        while (!closed && std::chrono::steady_clock::now() < deadline && still_runs(child)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            closed = test::run_shell(close) == 0;
        }
        // A box nobody closed would keep the program waiting, and the next call with it. The child
        // has not been reaped yet, so its process id cannot have passed to another process.
        if (!closed) kill(child, SIGTERM);
        const test::RunResult r = test::finish_quorlix(child, run);
        // A soft check, so the message can include the child's standard error and the next case
        // still runs.
        EXPECT_TRUE(closed) << c.name << ": no box\n" << r.err;
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.name << "\n" << r.err;
    }
}

}  // namespace
}  // namespace quorlix::app
