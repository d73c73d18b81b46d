// Faults made on purpose around the files the program writes, through the
// built program: folders of the player's that only look like ours, links
// planted under temporary names, and writes that cannot be completed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/app_support.h"
#include "tests/support/device_node.h"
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
// that fails as on a full disk (EFBIG), without privileges, once the program
// ignores the signal such a write raises; it starts with the signal's
// default action, as from a shell. The limit passes to the child; the test
// process gets its own back.
test::RunResult run_with_file_limit(const std::vector<std::string>& args, const test::TempDir& home,
                                    rlim_t bytes,
                                    const std::vector<std::pair<std::string, std::string>>& env = {}) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const rlimit limited{bytes, old.rlim_max};
    const auto old_handler = std::signal(SIGXFSZ, SIG_DFL);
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

// A link planted at a temporary name is never written through; the save
// clears what killed saves left under the writer's own names (a link as a
// link), and the player's files that only look like those stay.
TEST(FileSafety, SaveConfigNeverWritesThroughALinkAtTheTemporaryName) {
    test::TempDir home;
    const fs::path config = home / "xdg" / "quorlix" / "play.json";
    fs::create_directories(config.parent_path());
    test::write_text(home / "victim.txt", "untouched");
    fs::create_symlink(home / "victim.txt", config.string() + ".tmp");
    fs::create_symlink(home / "victim.txt", config.string() + ".quorlix-Zq81bX.tmp");
    test::write_text(config.string() + ".quorlix-a1B2c3.tmp", "half a save");
    test::write_text(config.string() + ".backup.tmp", "mine");
    const auto r = run_quorlix({"--save-config", "--render-scale", "2"}, home.path(), {kNoGui});
    EXPECT_EQ(r.out.rfind("Saved settings to " + config.string() + "\n", 0), 0U) << r.out;
    EXPECT_EQ(test::read_text(home / "victim.txt"), "untouched");
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(config)));
    EXPECT_NE(test::read_text(config).find("\"render_scale\": 2"), std::string::npos)
        << test::read_text(config);
    EXPECT_EQ(test::read_text(config.string() + ".backup.tmp"), "mine");
    EXPECT_EQ(names_in(config.parent_path()),
              (std::vector<std::string>{"play.json", "play.json.backup.tmp", "play.json.tmp"}));
}

// F6 with links planted under the temporary names and the leftovers of a
// killed save: the save is a new regular file, no link target is written,
// the leftovers under the writer's own names are gone (links removed, never
// followed), and the player's files that only look like them stay.
TEST(FileSafety, QuicksaveIgnoresPlantedLinksAndClearsLeftovers) {
    test::TempDir home;
    const fs::path saves = home / "xdg" / "quorlix" / "saves";
    fs::create_directories(saves);
    test::write_text(home / "victim.txt", "untouched");
    fs::create_symlink(home / "victim.txt", saves / "quicksave.sav.quorlix-Zq81bX.tmp");
    test::write_text(saves / "quicksave.sav.quorlix-a1B2c3.tmp", "half a save");
    fs::create_symlink(home / "victim.txt", saves / "quicksave.sav.tmp");
    test::write_text(saves / "quicksave.sav.backup.tmp", "mine");
    test::write_text(saves / "notes.txt", "mine");

    const auto r = run_quicksave(home);
    EXPECT_TRUE(has_line(r.err, "save: game written to " + (saves / "quicksave.sav").string())) << r.err;
    EXPECT_EQ(test::read_text(home / "victim.txt"), "untouched");
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(saves / "quicksave.sav")));
    EXPECT_EQ(test::read_text(saves / "quicksave.sav").substr(0, 4), "QRSV");
    EXPECT_EQ(test::read_text(saves / "quicksave.sav.backup.tmp"), "mine");
    EXPECT_EQ(names_in(saves), (std::vector<std::string>{"notes.txt", "quicksave.sav",
                                                         "quicksave.sav.backup.tmp", "quicksave.sav.tmp"}));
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
    EXPECT_EQ(r.err.rfind("config: could not save " + config.string() + " (File too large)\n", 0), 0U)
        << r.err;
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
    const test::TempDir devices;
    const std::string full = test::device_node(devices.path(), test::Device::full).string();
    if (full.empty()) GTEST_SKIP() << "no full device here";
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
        {{"--level", "1", "--play-shot", full}, "game: could not write the screenshot " + full + ": "},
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

// The lines of `text` that begin with `head`, in order.
std::string lines_starting(const std::string& text, const std::string& head) {
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(at, head.size(), head) == 0) kept += text.substr(at, end - at);
        at = end;
    }
    return kept;
}

// A trace or recording that runs out of space is said once; the run plays to
// its end and then fails.
TEST(FileSafety, ATraceOrRecordingOnAFullDiskIsSaidOnceAndFailsTheRun) {
    test::TempDir home;
    const test::TempDir devices;
    const std::string full = test::device_node(devices.path(), test::Device::full).string();
    if (full.empty()) GTEST_SKIP() << "no full device here";
    test::write_text(home / "inputs.jsonl",
                     "{\"time_ms\":55,\"key\":\"right\",\"action\":\"press\"}\n"
                     "{\"time_ms\":550,\"key\":\"right\",\"action\":\"release\"}\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The failed run's trace goes to standard output, which takes it at once:
    // a file would be dropped with the run.
    const Case cases[] = {
        {{"--play-frames", "200", "--trace", full, "--record-inputs", (home / "r.jsonl").string()},
         "game: cannot write the trace file " + full + ": No space left on device\n"},
        {{"--replay", "inputs.jsonl", "--record-inputs", full, "--trace", "/proc/self/fd/1"},
         "game: cannot write the input recording " + full + ": No space left on device\n"},
    };
    std::string replayed;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--game-dir", kGame, "--play", "--level", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = run_quorlix(args, home.path(), kHeadless);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(count_of(r.err, "game: cannot write the"), 1U) << r.err;
        EXPECT_EQ(count_of(r.err, c.message), 1U) << r.err;
        replayed = lines_starting(r.out, "{\"frame\":");
    }
    EXPECT_FALSE(fs::exists(home / "r.jsonl"));
    // The replayed run played on as it does with a recording that fits.
    const fs::path again = home / "again.jsonl";
    const auto r = run_quorlix({"--game-dir", kGame, "--play", "--level", "1", "--replay", "inputs.jsonl",
                                "--record-inputs", (home / "r2.jsonl").string(), "--trace", again.string()},
                               home.path(), kHeadless);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(count_of(test::read_text(again), "\n"), 20U);
    EXPECT_EQ(replayed, test::read_text(again));
}

// Every output of a scripted run whose name is a link: the link is replaced
// by the new file and the file it pointed to is never written.
TEST(FileSafety, OutputsReplaceALinkAndNeverWriteThroughIt) {
    test::TempDir home;
    const std::vector<std::string> outputs = {"shot.png", "trace.jsonl", "rec.jsonl"};
    for (const std::string& name : outputs) {
        test::write_text(home / ("victim-" + name), "untouched");
        fs::create_symlink(home / ("victim-" + name), home / name);
    }
    test::write_text(home / "inputs.jsonl", "{\"time_ms\":55,\"key\":\"right\",\"action\":\"press\"}\n");
    // A --play-shot run ends after its picture; the replayed run plays on.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--play-shot", "shot.png"},
          std::vector<std::string>{"--replay", "inputs.jsonl", "--trace", "trace.jsonl", "--record-inputs",
                                   "rec.jsonl"}}) {
        std::vector<std::string> args = {"--game-dir", kGame, "--play", "--level", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = run_quorlix(args, home.path(), kHeadless);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    for (const std::string& name : outputs) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::read_text(home / ("victim-" + name)), "untouched");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(home / name)));
    }
    EXPECT_EQ(test::read_text(home / "shot.png").substr(1, 3), "PNG");
    EXPECT_GT(count_of(test::read_text(home / "trace.jsonl"), "\n"), 20U);
    EXPECT_EQ(test::read_text(home / "rec.jsonl"), test::read_text(home / "inputs.jsonl"));
}

// The same outputs on a disk that is full: each failure is said, and the
// files that were there stay byte for byte, the one behind a link too;
// nothing half written is left beside them.
TEST(FileSafety, OutputsThatDoNotFitKeepTheOldFiles) {
    test::TempDir home;
    test::write_text(home / "old.png", "an old picture");
    test::write_text(home / "linked.png", "the linked picture");
    fs::create_symlink(home / "linked.png", home / "link.png");
    test::write_text(home / "trace.jsonl", "an old trace\n");
    test::write_text(home / "rec.jsonl", "an old recording\n");
    const std::string shot_error = "game: could not write the screenshot old.png: File too large\n";
    const std::string link_error = "game: could not write the screenshot link.png: File too large\n";
    const std::string trace_error = "game: cannot write the trace file trace.jsonl: File too large\n";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--play-frames", "200", "--play-shot", "old.png"}, shot_error},
        {{"--play-frames", "200", "--play-shot", "link.png"}, link_error},
        {{"--play-frames", "200", "--trace", "trace.jsonl", "--record-inputs", "rec.jsonl"}, trace_error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = {"--game-dir", kGame, "--play", "--level", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Below the level's first picture (about 2.7 KB as PNG) and trace.
        const auto r = run_with_file_limit(args, home, 1000, kHeadless);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(count_of(r.err, c.message), 1U) << r.err;
        EXPECT_EQ(test::read_text(home / "old.png"), "an old picture");
        EXPECT_EQ(test::read_text(home / "linked.png"), "the linked picture");
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(home / "link.png")));
        EXPECT_EQ(test::read_text(home / "trace.jsonl"), "an old trace\n");
        for (const std::string& name : names_in(home.path()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// A run that ends on an error (a replay that cannot be read, a picture or a
// developer output that cannot be written: the draw log, which the level
// marks itself, and the dumps and screenshots, which the session counts at
// the run's end) leaves every earlier output byte for byte and no temporary
// file; a run that ends normally replaces them.
TEST(FileSafety, AFailedRunKeepsEveryEarlierOutput) {
    test::TempDir home;
    const std::vector<std::string> outputs = {"t.jsonl", "r.jsonl", "s.png"};
    const std::vector<std::string> capture = {"--trace", "t.jsonl", "--record-inputs", "r.jsonl"};
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        std::string said;
    };
    const Case cases[] = {
        {"an unreadable replay", {"--replay", "missing.jsonl"}, {}, "quorlix: cannot read --replay"},
        {"a picture into a missing folder",
         {"--play-shot", "gone/s.png"},
         {},
         "game: could not write the screenshot gone/s.png"},
        {"a draw log into a missing folder",
         {"--play-shot", "s.png", "--play-frames", "3"},
         {{"QUORLIX_DRAW_LOG", "gone/draw.jsonl"}},
         "game: cannot write the draw log gone/draw.jsonl"},
        {"a steady dump into a missing folder",
         {"--play-frames", "3"},
         {{"QUORLIX_DUMP_STEADY", "gone"}},
         "dump: could not write gone/steady_fb_0000.bmp: "},
        {"a menu script's screenshot into a missing folder",
         {},
         {{"QUORLIX_MENU_SCRIPT_DIR", "gone"}, {"QUORLIX_MENU_SCRIPT", "wait shot wait quit"}},
         "quorlix: could not write the screenshot gone/000.png: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : outputs) test::write_text(home / name, "old " + name);
        std::vector<std::string> args = {"--game-dir", kGame, "--play", "--level", "1"};
        args.insert(args.end(), capture.begin(), capture.end());
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<std::pair<std::string, std::string>> env = kHeadless;
        env.insert(env.end(), c.env.begin(), c.env.end());
        const auto r = run_quorlix(args, home.path(), env);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(count_of(r.err, c.said), 1U) << r.err;
        for (const std::string& name : outputs) EXPECT_EQ(test::read_text(home / name), "old " + name);
        EXPECT_EQ(names_in(home.path()),
                  (std::vector<std::string>{"r.jsonl", "s.png", "stderr.txt", "stdout.txt", "t.jsonl"}));
    }
    const auto r = run_quorlix({"--game-dir", kGame, "--play", "--level", "1", "--trace", "t.jsonl",
                                "--record-inputs", "r.jsonl", "--play-shot", "s.png", "--play-frames", "3"},
                               home.path(), kHeadless);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(test::read_text(home / "t.jsonl"), "\n"), 1U);  // the shot ends the run at tick 1
    EXPECT_EQ(test::read_text(home / "r.jsonl"), "");
    EXPECT_EQ(test::read_text(home / "s.png").substr(1, 3), "PNG");
}

// The last level won and the ending's screenshot not written: said with the
// reason, the run ends with status 1 and the trace it held is dropped; with
// the screenshot written, the same run replaces the trace. A replay makes
// the run unthrottled; the level is won at its third tick.
TEST(FileSafety, AnEndingScreenshotThatIsNotWrittenFailsTheRun) {
    test::TempDir home;
    test::write_text(home / "inputs.jsonl", "{\"time_ms\":55,\"key\":\"right\",\"action\":\"press\"}\n");
    const std::vector<std::string> args = {"--game-dir", kGame,          "--play",  "--level", "7",
                                           "--replay",   "inputs.jsonl", "--trace", "t.jsonl"};
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written ? "written" : "not written");
        test::write_text(home / "t.jsonl", "old trace\n");
        const std::string shot = written ? "ending.png" : "gone/ending.png";
        auto env = kHeadless;
        env.emplace_back("QUORLIX_FORCE_LEVEL_COMPLETE", "3");
        env.emplace_back("QUORLIX_ENDING_SHOT", shot);
        const auto r = run_quorlix(args, home.path(), env);
        const std::string said =
            "ending: cannot save the screenshot to " + shot + ": No such file or directory\n";
        EXPECT_EQ(r.status, written ? 0 : 1) << r.err;
        EXPECT_EQ(count_of(r.err, said), written ? 0U : 1U) << r.err;
        EXPECT_EQ(count_of(r.err, "ending:"), written ? 0U : 1U) << r.err;
        EXPECT_EQ(test::read_text(home / "t.jsonl") == "old trace\n", !written);
    }
    EXPECT_EQ(test::read_text(home / "ending.png").substr(1, 3), "PNG");
    EXPECT_EQ(names_in(home.path()), (std::vector<std::string>{"ending.png", "inputs.jsonl", "stderr.txt",
                                                               "stdout.txt", "t.jsonl"}));
}

// A write past the file-size limit fails with its reason instead of killing
// the game: the quicksave says so and the game goes on; the trace and the
// draw log say why and the run ends with status 1.
TEST(FileSafety, AFileSizeLimitFailsTheWriteNotTheGame) {
    test::TempDir home;
    const fs::path save = home / "xdg" / "quorlix" / "saves" / "quicksave.sav";
    auto quicksave = kHeadless;
    quicksave.emplace_back("QUORLIX_MENU_SCRIPT", "wait key:F6 wait wait");
    const auto saved = run_with_file_limit(
        {"--game-dir", kGame, "--play", "--level", "1", "--music-device", "none", "--sfx-backend", "none"},
        home, 600, quicksave);
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(has_line(saved.err, "save: FAILED to write " + save.string() + ": File too large"))
        << saved.err;
    EXPECT_EQ(names_in(save.parent_path()), std::vector<std::string>{});

    auto draw_log = kHeadless;
    draw_log.emplace_back("QUORLIX_DRAW_LOG", "draw.jsonl");
    const auto traced = run_with_file_limit(
        {"--game-dir", kGame, "--play", "--level", "1", "--play-frames", "20", "--trace", "t.jsonl"}, home,
        600, draw_log);
    EXPECT_EQ(traced.status, 1) << traced.err;
    EXPECT_EQ(count_of(traced.err, "game: cannot write the trace file t.jsonl: File too large\n"), 1U)
        << traced.err;
    EXPECT_EQ(count_of(traced.err, "game: cannot write the draw log draw.jsonl: File too large\n"), 1U)
        << traced.err;
    for (const std::string& name : names_in(home.path()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// A draw log that outgrows the limit part-way through a run: a write in the
// middle fails, not only the last flush, and the reason said is that write's
// own. The level's 300 ticks log about 25 KB, six buffers of 4 KiB.
TEST(FileSafety, ADrawLogThatFailsMidRunSaysTheWritesReason) {
    test::TempDir home;
    auto env = kHeadless;
    env.emplace_back("QUORLIX_DRAW_LOG", "draw.jsonl");
    const auto r = run_with_file_limit(
        {"--game-dir", kGame, "--play", "--level", "1", "--play-frames", "300"}, home, 4096, env);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(count_of(r.err, "game: cannot write the draw log draw.jsonl: File too large\n"), 1U) << r.err;
    EXPECT_EQ(count_of(r.err, "draw log"), 1U) << r.err;
    EXPECT_EQ(names_in(home.path()), (std::vector<std::string>{"stderr.txt", "stdout.txt"}));
}

// Inputs that are not regular files or are far too large are refused at
// once with the reason: the run goes on without the quicksave it starts
// from or play.json, and ends with status 1 without the replay it was to play.
TEST(FileSafety, InputsThatAreNotRegularFilesOrTooLargeAreRefused) {
    test::TempDir home;
    const test::TempDir devices;
    const std::string zero = test::device_node(devices.path(), test::Device::zero).string();
    if (zero.empty()) GTEST_SKIP() << "no zero device here";
    ASSERT_EQ(::mkfifo((home / "fifo").c_str(), 0600), 0);
    test::write_text(home / "huge.jsonl", "");
    fs::resize_file(home / "huge.jsonl", (64ULL << 20) + 1);
    const fs::path saves = home / "xdg" / "quorlix" / "saves";
    const fs::path save = saves / "quicksave.sav";
    const fs::path config = home / "xdg" / "quorlix" / "play.json";
    fs::create_directories(saves);
    const std::pair<std::string, std::string> autoload{"QUORLIX_AUTOLOAD", "1"};
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        std::string line;
    };
    const Case cases[] = {
        {"replay from a device",
         [] {},
         {"--replay", zero},
         {},
         "quorlix: cannot read --replay '" + zero + "': not a regular file"},
        {"replay from a pipe",
         [] {},
         {"--replay", "fifo"},
         {},
         "quorlix: cannot read --replay 'fifo': not a regular file"},
        {"replay too large",
         [] {},
         {"--replay", "huge.jsonl"},
         {},
         "quorlix: cannot read --replay 'huge.jsonl': larger than 67108864 bytes"},
        {"save linked to a device",
         [&] { fs::create_symlink(zero, save); },
         {},
         {autoload},
         "save: cannot load " + save.string() + ": cannot read it: not a regular file"},
        {"save as a pipe",
         [&] { ASSERT_EQ(::mkfifo(save.c_str(), 0600), 0); },
         {},
         {autoload},
         "save: cannot load " + save.string() + ": cannot read it: not a regular file"},
        {"save too large",
         [&] {
             test::write_text(save, "QRSV");
             fs::resize_file(save, (16ULL << 20) + 1);
         },
         {},
         {autoload},
         "save: cannot load " + save.string() + ": cannot read it: larger than 16777216 bytes"},
        {"empty save",
         [&] { test::write_text(save, ""); },
         {},
         {autoload},
         "save: cannot load " + save.string() + ": the file is empty"},
        {"play.json as a pipe",
         [&] { ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0); },
         {},
         {},
         "quorlix: cannot read " + config.string() +
             ": not a regular file \xE2\x80\x94 no saved settings apply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(save);
        fs::remove(config);
        c.plant();
        std::vector<std::string> args = {"--game-dir", kGame, "--play", "--level", "1", "--play-frames", "3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<std::pair<std::string, std::string>> env = kHeadless;
        env.insert(env.end(), c.env.begin(), c.env.end());
        const auto r = run_quorlix(args, home.path(), env);
        EXPECT_EQ(r.status, c.args.empty() ? 0 : 1) << r.err;
        EXPECT_TRUE(has_line(r.err, c.line)) << r.err;
        EXPECT_EQ(r.err.find("reinstall"), std::string::npos) << r.err;
    }
}

// A play.json that is there but cannot be read, or whose reading stops at a
// typo, holds keys the run never saw ("music_volume", "key_left"):
// --save-config leaves it exactly as it was and says why instead of
// replacing it with this run's keys alone. A typo is also said once, where
// start-up reads the file, with the place to fix.
TEST(FileSafety, SaveConfigNeverReplacesAPlayJsonItCouldNotRead) {
    test::TempDir home;
    const fs::path config = home / "xdg" / "quorlix" / "play.json";
    for (const test::UnreadableConfig& c : test::unreadable_configs()) {
        SCOPED_TRACE(c.name);
        if (c.root_reads && ::geteuid() == 0) continue;
        fs::remove_all(config.parent_path());
        fs::create_directories(config.parent_path());
        const std::string planted = c.plant(config);
        const fs::file_type type = fs::symlink_status(config).type();
        const unsigned mode = test::permission_bits(config);

        const auto r = run_quorlix({"--save-config", "--render-scale", "2"}, home.path(), {kNoGui});
        // No game files in the working folder: the run went on to look for them.
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out.find("Saved settings to"), std::string::npos) << r.out;
        EXPECT_TRUE(has_line(r.err, "config: could not save " + config.string() + " (" + c.refusal + ")"))
            << r.err;
        const std::string typo = "config: " + config.string() + " is not valid JSON at ";
        const std::size_t first = r.err.find(typo);
        if (c.stopped_at.empty()) {
            EXPECT_EQ(first, std::string::npos) << r.err;
        } else {
            EXPECT_TRUE(has_line(r.err, typo + c.stopped_at + "; the settings after that point are ignored"))
                << r.err;
            EXPECT_EQ(r.err.find(typo, first + 1), std::string::npos) << r.err;
        }
        EXPECT_EQ(fs::symlink_status(config).type(), type);
        EXPECT_EQ(test::permission_bits(config), mode);
        EXPECT_EQ(names_in(config.parent_path()), std::vector<std::string>{"play.json"});
        if (type != fs::file_type::regular) continue;
        ASSERT_EQ(::chmod(config.c_str(), 0600), 0);
        const std::string text = test::read_text(config);
        EXPECT_TRUE(text == planted) << text.size() << " bytes, planted " << planted.size();
    }
}

// --save-config where the configuration folder cannot be made: said with
// the file and the reason, and the run goes on as the flag promises.
TEST(FileSafety, SaveConfigThatCannotMakeTheFolderSaysWhyAndContinues) {
    test::TempDir home;
    fs::create_directories(home / "xdg");
    test::write_text(home / "xdg" / "quorlix", "a file where the folder should be");
    const fs::path config = home / "xdg" / "quorlix" / "play.json";
    const auto r =
        run_quorlix({"--save-config", "--game-dir", kGame, "--play", "--level", "1", "--play-frames", "3"},
                    home.path(), kHeadless);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "config: could not save " + config.string() + " (Not a directory)")) << r.err;
    EXPECT_EQ(r.out.find("Saved settings"), std::string::npos) << r.out;
    EXPECT_EQ(test::read_text(home / "xdg" / "quorlix"), "a file where the folder should be");
}

}  // namespace
}  // namespace quorlix
