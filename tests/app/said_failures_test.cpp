// Failures that used to pass in silence or under the wrong name, through the
// built program: a damaged game file is named whatever the start, an
// unreadable replay or play.json is said, and the developer outputs say
// when they could not be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/launch.h"
#include "prepare/game_files.h"
#include "tests/app/app_support.h"

namespace quorlix {
namespace {

namespace fs = std::filesystem;

const std::string kGame = QUORLIX_FIXTURE_GAME_DIR;

std::vector<std::pair<std::string, std::string>> headless_with(const std::string& name,
                                                               const std::string& value) {
    auto env = test::kHeadless;
    env.emplace_back(name, value);
    return env;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Whether the level starts at once or the title reads the archive first,
// the player learns which game file to copy again and what is wrong with it.
TEST(SaidFailures, ADamagedGameFileIsNamedWhateverTheStart) {
    test::TempDir home;
    const fs::path game = test::damaged_game(home / "game");
    struct Case {
        std::vector<std::string> args;
        std::string head;
    };
    const Case cases[] = {
        {{"--level", "1", "--play-frames", "2"}, "game: FILESA.CUR in " + game.string() + " is damaged: "},
        // The title reads the archive whole before its menu.
        {{}, "quorlix: cannot read the game files in " + game.string() + "\n  "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--game-dir", game.string(), "--play"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = test::run_quorlix(args, home.path(), headless_with("QUORLIX_MENU_SCRIPT", "quit"));
        EXPECT_EQ(r.status, 1) << r.err;
        const std::size_t at = r.err.find(c.head);
        ASSERT_NE(at, std::string::npos) << r.err;
        EXPECT_NE(r.err.find("archive truncated: data for entry ", at), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("FILESA.CUR", at), std::string::npos) << r.err;
    }
}

// The reinstall advice is for a game file that failed to read; anything
// else is said as what it is.
TEST(SaidFailures, OnlyADamagedGameFileGetsTheReinstallAdvice) {
    const std::string damaged = app::play_failure_text(
        "/g", prepare::GameFileError("FILESB.VGA", "archive truncated: data for entry X"));
    EXPECT_EQ(damaged,
              "quorlix: cannot read the game files in /g\n  FILESB.VGA: archive truncated: data for entry X\n"
              "The file is present but its contents are not readable \xE2\x80\x94 most likely truncated or "
              "corrupt.\nRe-copy it from your original media or reinstall.\n");
    const std::string other = app::play_failure_text("/g", std::runtime_error("vector::reserve"));
    EXPECT_EQ(other, "quorlix: the game stopped on an error: vector::reserve\n");
}

// A replay that cannot be read ends the scripted run at once with status 1
// instead of playing it without its inputs.
TEST(SaidFailures, AnUnreadableReplayEndsTheRun) {
    test::TempDir home;
    fs::create_directories(home / "a-folder");
    for (const std::string& replay : {(home / "nowhere.jsonl").string(), (home / "a-folder").string()}) {
        const auto r = test::run_quorlix(
            {"--game-dir", kGame, "--play", "--level", "1", "--replay", replay, "--play-frames", "5"},
            home.path(), test::kHeadless);
        EXPECT_EQ(r.status, 1) << replay << "\n" << r.err;
        EXPECT_EQ(count_of(r.err, "quorlix: cannot read --replay '" + replay + "': "), 1U) << r.err;
        EXPECT_EQ(r.err.find("game: level 1"), std::string::npos) << r.err;
    }
}

// A replay line that cannot be read is left out and the run plays on with
// status 0, but says so, once, though every level reloads the file.
TEST(SaidFailures, SkippedReplayLinesAreSaidOncePerRun) {
    test::TempDir home;
    // The first steps of the level-one walk with line 12's time damaged; the
    // level counts as completed at tick 30, so level 2 loads the file again.
    const std::string walk = test::read_text(std::string(QUORLIX_SOURCE_DIR) +
                                             "/tests/presentation/level/replays/level1_walk.jsonl");
    std::string text;
    std::size_t start = 0;
    for (int n = 1; n <= 20 && start < walk.size(); ++n) {
        const std::size_t end = walk.find('\n', start) + 1;
        std::string line = walk.substr(start, end - start);
        if (n == 12) line.insert(line.find(','), "x");
        text += line;
        start = end;
    }
    const fs::path replay = home / "walk.jsonl";
    test::write_text(replay, text);
    const auto r =
        test::run_quorlix({"--game-dir", kGame, "--play", "--level", "1", "--replay", replay.string()},
                          home.path(), headless_with("QUORLIX_FORCE_LEVEL_COMPLETE", "30"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("game: level 2 (internal 2)\n"), std::string::npos) << r.err;
    EXPECT_EQ(count_of(r.err, "quorlix: --replay '" + replay.string() +
                                  "': 1 lines skipped (first: line 12, \"time_ms\" is not a whole number)\n"),
              1U)
        << r.err;
    EXPECT_EQ(count_of(r.err, "lines skipped"), 1U) << r.err;
}

// A play.json that cannot be read is named with the reason; the run goes
// on with the defaults. No file at all is a first run and says nothing.
TEST(SaidFailures, AnUnreadablePlayJsonIsSaid) {
    test::TempDir home;
    const fs::path file = home / "xdg/quorlix/play.json";
    auto r = test::run_quorlix({"--game-dir", kGame}, home.path(), test::kHeadless);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("play.json"), std::string::npos) << r.err;

    fs::create_directories(file);
    r = test::run_quorlix({"--game-dir", kGame}, home.path(), test::kHeadless);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "quorlix: cannot read " + file.string() +
                         ": Is a directory \xE2\x80\x94 no saved settings apply\n");
}

// A game file that is there but no file to read says what it is.
TEST(SaidFailures, AGameFileThatIsNoFileSaysWhatItIs) {
    test::TempDir home;
    const fs::path game = home / "game";
    fs::copy(kGame, game, fs::copy_options::recursive);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string said;
    };
    const Case cases[] = {
        {"FILESB.CUR", [](const fs::path& p) { fs::create_directory(p); }, "a folder, not a file"},
        {"FILESA.VGA", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "a pipe (FIFO), not a regular file"},
        {"FILESB.VGA",
         [](const fs::path& p) {
             test::write_text(p, "x");
             fs::resize_file(p, (std::uintmax_t{64} << 20) + 1);  // sparse: no disk taken
         },
         "larger than 64 MiB, too large for a game file"},
    };
    std::string report;
    for (const Case& c : cases) {
        fs::remove(game / c.name);
        c.make(game / c.name);
        report += std::string("  ") + c.name + " \xE2\x80\x94 " + c.said + "\n";
    }
    const auto r = test::run_quorlix({"--game-dir", game.string()}, home.path(), test::kHeadless);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Missing in " + game.string() + ":\n" + report), std::string::npos) << r.out;
}

// The developer outputs into a folder that is not there, or into a pipe
// nobody reads: each says so once with the path and the reason, and, as the
// trace does, fails the run that asked for it.
TEST(SaidFailures, DeveloperOutputsSayTheirFailures) {
    test::TempDir home;
    const fs::path gone = home / "gone";
    const fs::path fifo = home / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string name;
        std::string value;
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {"QUORLIX_DRAW_LOG",
         (gone / "draw.jsonl").string(),
         {"--play-frames", "3"},
         "game: cannot write the draw log " + (gone / "draw.jsonl").string() +
             ": No such file or directory\n"},
        {"QUORLIX_DRAW_LOG",
         fifo.string(),
         {"--play-frames", "3"},
         "game: cannot write the draw log " + fifo.string() + ": nobody is reading it\n"},
        {"QUORLIX_DUMP_STEADY",
         gone.string(),
         {"--play-frames", "3"},
         "dump: could not write " + (gone / "steady_fb_0000.bmp").string() + ": "},
        {"QUORLIX_MENU_SCRIPT_DIR",
         gone.string(),
         {},
         "quorlix: could not write the screenshot " + (gone / "000.png").string() + ": "},
        {"QUORLIX_AUDIO_CAPTURE",
         (gone / "capture.wav").string(),
         {"--play-frames", "3"},
         "audio-capture: could not write " + (gone / "capture.wav").string() +
             ": No such file or directory\n"},
        // Every present would dump the output, and the loading screen takes
        // eight captures: only the first failure of the session is said.
        {"QUORLIX_DUMP_OUTPUT",
         gone.string(),
         {"--play-frames", "3"},
         "dump: could not write " + (gone / "out_00000.bmp").string() + ": "},
        {"QUORLIX_DUMP_LOADING",
         gone.string(),
         {"--play-frames", "3"},
         "dump: could not write " + (gone / "loading_000.png").string() + ": "},
    };
    for (const Case& c : cases) {
        auto env = headless_with(c.name, c.value);
        if (c.args.empty()) env.emplace_back("QUORLIX_MENU_SCRIPT", "wait shot wait quit");
        std::vector<std::string> args = {"--game-dir", kGame, "--play", "--level", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = test::run_quorlix(args, home.path(), env);
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err;
        EXPECT_EQ(count_of(r.err, c.said), 1U) << c.name << "\n" << r.err;
        EXPECT_LE(count_of(r.err, gone.string()), 1U) << c.name << "\n" << r.err;
        EXPECT_FALSE(fs::exists(gone)) << c.name;
    }
}

}  // namespace
}  // namespace quorlix
