// Faults made on purpose around the files the program writes, through the
// built program: folders of the player's that only look like ours, links
// planted under temporary names, and writes that cannot be completed.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/app_support.h"
#include "tests/support/mdi_writer.h"

namespace quorlix {
namespace {

namespace fs = std::filesystem;
using test::run_quorlix;

const std::pair<std::string, std::string> kNoGui{"QUORLIX_NO_GUI", "1"};
const std::string kGame = QUORLIX_FIXTURE_GAME_DIR;

bool has_line(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A headless scripted run: no window, no audio, no waits.
const std::vector<std::pair<std::string, std::string>> kHeadless = {
    {"SDL_AUDIODRIVER", "dummy"}, {"QUORLIX_UNTHROTTLED", "1"}, kNoGui};

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Runs the program with every file it writes limited to `bytes`: a write past
// that fails as on a full disk (EFBIG), without privileges. The limit and
// the ignored SIGXFSZ pass to the child; the test process gets its own back.
test::RunResult run_with_file_limit(const std::vector<std::string>& args, const test::TempDir& home,
                                    rlim_t bytes,
                                    const std::vector<std::pair<std::string, std::string>>& env = {}) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const rlimit limited{bytes, old.rlim_max};
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limited);
    const pid_t child = test::spawn_quorlix(args, home.path(), env);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    return test::finish_quorlix(child, home.path());
}

// A level-1 run that takes a quicksave with F6 and ends.
test::RunResult run_quicksave(const test::TempDir& home) {
    return run_quorlix(
        {"--game-dir", kGame, "--play", "--level", "1", "--music-device", "none", "--sfx-backend", "none"},
        home.path(),
        {{"SDL_AUDIODRIVER", "dummy"},
         {"QUORLIX_UNTHROTTLED", "1"},
         kNoGui,
         {"QUORLIX_MENU_SCRIPT", "wait key:F6"}});
}

TEST(FileSafety, StartUpKeepsThePlayersFilesInAFolderNamedCache) {
    test::TempDir home;
    const fs::path cache = home / "x" / "cache";
    fs::create_directories(cache / "mine");
    test::write_text(cache / "mine" / "letter.txt", "mine");
    test::write_text(cache / "0123456789abcdef.bin", "old entry");
    const auto r = run_quorlix({"--version"}, home.path(), {kNoGui, {"QUORLIX_CACHE_DIR", cache.string()}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::read_text(cache / "mine" / "letter.txt"), "mine");
    EXPECT_EQ(names_in(cache), std::vector<std::string>{"mine"});
}

TEST(FileSafety, SaveConfigNeverWritesThroughALinkAtTheTemporaryName) {
    test::TempDir home;
    const fs::path config = home / "xdg" / "quorlix" / "play.json";
    fs::create_directories(config.parent_path());
    test::write_text(home / "victim.txt", "untouched");
    fs::create_symlink(home / "victim.txt", config.string() + ".tmp");
    const auto r = run_quorlix({"--save-config", "--render-scale", "2"}, home.path(), {kNoGui});
    EXPECT_EQ(r.out.rfind("Saved settings to " + config.string() + "\n", 0), 0U) << r.out;
    EXPECT_EQ(test::read_text(home / "victim.txt"), "untouched");
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(config)));
    EXPECT_NE(test::read_text(config).find("\"render_scale\": 2"), std::string::npos)
        << test::read_text(config);
    EXPECT_EQ(names_in(config.parent_path()), (std::vector<std::string>{"play.json", "play.json.tmp"}));
}

// F6 with links planted under the temporary names and the leftovers of a
// killed save: the save is a new regular file, no link target is written,
// and the leftovers are gone (links removed, never followed).
TEST(FileSafety, QuicksaveIgnoresPlantedLinksAndClearsLeftovers) {
    test::TempDir home;
    const fs::path saves = home / "xdg" / "quorlix" / "saves";
    fs::create_directories(saves);
    test::write_text(home / "victim.txt", "untouched");
    fs::create_symlink(home / "victim.txt", saves / "quicksave.sav.tmp");
    fs::create_symlink(home / "victim.txt", saves / "quicksave.sav.Zq81bX.tmp");
    test::write_text(saves / "quicksave.sav.a1B2c3.tmp", "half a save");
    test::write_text(saves / "notes.txt", "mine");

    const auto r = run_quicksave(home);
    EXPECT_TRUE(has_line(r.err, "save: game written to " + (saves / "quicksave.sav").string())) << r.err;
    EXPECT_EQ(test::read_text(home / "victim.txt"), "untouched");
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(saves / "quicksave.sav")));
    EXPECT_EQ(test::read_text(saves / "quicksave.sav").substr(0, 4), "QRSV");
    EXPECT_EQ(names_in(saves), (std::vector<std::string>{"notes.txt", "quicksave.sav"}));
}

TEST(FileSafety, AQuicksaveThatFailsSaysWhy) {
    test::TempDir home;
    const fs::path saves = home / "xdg" / "quorlix" / "saves";
    fs::create_directories(saves.parent_path());
    test::write_text(saves, "a file where the saves folder should be");
    const auto r = run_quicksave(home);
    EXPECT_TRUE(
        has_line(r.err, "save: FAILED to write " + (saves / "quicksave.sav").string() + ": Not a directory"))
        << r.err;
}

// The new play.json does not fit: the old one stays whole and nothing is left.
TEST(FileSafety, SaveConfigOnAFullDiskKeepsTheOldFile) {
    test::TempDir home;
    const fs::path config = home / "xdg" / "quorlix" / "play.json";
    fs::create_directories(config.parent_path());
    const std::string old = "{\n  \"render_scale\": 3\n}\n";
    test::write_text(config, old);
    const std::string long_folder = (home / std::string(3000, 'g')).string();
    const auto r = run_with_file_limit({"--save-config", "--game-dir", long_folder}, home, 2048, {kNoGui});
    EXPECT_EQ(test::read_text(config), old);
    EXPECT_EQ(names_in(config.parent_path()), std::vector<std::string>{"play.json"});
    EXPECT_EQ(r.err.rfind("config: write to " + config.string() + ".", 0), 0U) << r.err;
}

// A render that does not fit on the disk leaves the good WAV that was there.
TEST(FileSafety, RenderAudioOutOnAFullDiskKeepsTheOldFile) {
    test::TempDir home;
    test::write_file(home / "song.mdi", test::demo_mdi_song());
    const auto good = run_quorlix({"--render-audio", "song.mdi", "--music-device", "opl",
                                   "--render-audio-secs", "0.1", "--render-audio-out", "out.wav"},
                                  home.path(), {kNoGui});
    ASSERT_EQ(good.status, 0) << good.err;
    const std::string before = test::read_text(home / "out.wav");
    ASSERT_GT(before.size(), 1000U);

    const auto r = run_with_file_limit(
        {"--render-audio", "song.mdi", "--music-device", "opl", "--render-audio-out", "out.wav"}, home,
        64 * 1024, {kNoGui});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("render-audio: could not write out.wav: File too large\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(test::read_text(home / "out.wav"), before);
    for (const std::string& name : names_in(home.path()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// A screenshot that cannot be written, and one that is never taken: said,
// and the run ends with status 1.
TEST(FileSafety, APlayShotThatIsNotWrittenFailsTheRun) {
    test::TempDir home;
    test::write_text(home / "file", "x");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--level", "1", "--play-shot", (home / "missing" / "s.png").string()},
         "game: could not write the screenshot " + (home / "missing" / "s.png").string() +
             ": No such file or directory\n"},
        {{"--level", "1", "--play-shot", (home / "file" / "s.bmp").string()},
         "game: could not write the screenshot " + (home / "file" / "s.bmp").string() +
             ": Not a directory\n"},
        {{"--level", "1", "--play-shot", "/dev/full"}, "game: could not write the screenshot /dev/full: "},
        {{"--level", "2", "--play-shot", (home / "file" / "boss.png").string()},
         "game: could not write the screenshot " + (home / "file" / "boss.png").string() +
             ": Not a directory\n"},
        {{"--level", "8", "--play-shot", (home / "s.png").string()},
         "game: no screenshot was taken for --play-shot " + (home / "s.png").string() +
             ": the run ended before tick 1\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--game-dir", kGame, "--play"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_quorlix(args, home.path(), kHeadless);
        EXPECT_EQ(r.status, 1) << c.args.back() << "\n" << r.err;
        EXPECT_EQ(count_of(r.err, c.message), 1U) << c.args.back() << "\n" << r.err;
    }
}

// A trace or recording that runs out of space is said once; the run plays to
// its end and then fails.
TEST(FileSafety, ATraceOrRecordingOnAFullDiskIsSaidOnceAndFailsTheRun) {
    test::TempDir home;
    test::write_text(home / "inputs.jsonl",
                     "{\"time_ms\":55,\"key\":\"right\",\"action\":\"press\"}\n"
                     "{\"time_ms\":550,\"key\":\"right\",\"action\":\"release\"}\n");
    const fs::path trace = home / "t.jsonl";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--play-frames", "200", "--trace", "/dev/full", "--record-inputs", (home / "r.jsonl").string()},
         "game: cannot write the trace file /dev/full: No space left on device\n"},
        {{"--replay", "inputs.jsonl", "--record-inputs", "/dev/full", "--trace", trace.string()},
         "game: cannot write the input recording /dev/full: No space left on device\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--game-dir", kGame, "--play", "--level", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_quorlix(args, home.path(), kHeadless);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(count_of(r.err, "game: cannot write the"), 1U) << r.err;
        EXPECT_EQ(count_of(r.err, c.message), 1U) << r.err;
    }
    // The replayed run played on as it does with a recording that fits.
    const fs::path again = home / "again.jsonl";
    const auto r = run_quorlix({"--game-dir", kGame, "--play", "--level", "1", "--replay", "inputs.jsonl",
                                "--record-inputs", (home / "r2.jsonl").string(), "--trace", again.string()},
                               home.path(), kHeadless);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(count_of(test::read_text(again), "\n"), 20U);
    EXPECT_EQ(test::read_text(trace), test::read_text(again));
}

}  // namespace
}  // namespace quorlix
