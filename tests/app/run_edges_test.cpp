// A scripted run's outputs at their edges, through the program: outputs that
// could never be written or that name one file are refused before the run
// plays, the standard streams are the ones the program was started with,
// lines on a shared stream stay whole, and nothing claims a file that the
// run did not put in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/app_support.h"
#include "tests/support/temp_dir.h"

namespace quorlix::test {
namespace {

namespace fs = std::filesystem;

const std::string kGame = QUORLIX_FIXTURE_GAME_DIR;

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of `text` that hold `mark` anywhere, each of which must start
// with it: a line cut by another writer's bytes fails here.
std::string whole_lines_with(const std::string& text, const std::string& mark) {
    std::string kept;
    for (const std::string& line : lines_of(text)) {
        if (line.find(mark) == std::string::npos) continue;
        EXPECT_EQ(line.rfind(mark, 0), 0U) << "a cut line: " << line;
        kept += line + "\n";
    }
    return kept;
}

// What the run said after the version line it starts with.
std::string said_after_banner(const std::string& err) {
    return err.rfind("quorlix ", 0) == 0 ? err.substr(err.find('\n') + 1) : err;
}

std::vector<std::string> level_one(std::vector<std::string> more) {
    std::vector<std::string> args = {"--game-dir", kGame, "--play", "--level", "1"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A replay that keeps the inputs changing: a key pressed and let go every
// three ticks, for about 150 ticks: enough lines to fill a stream's buffer
// many times over.
std::string busy_replay() {
    const char* keys[] = {"right", "attack", "left"};
    std::string text;
    for (int i = 0; i < 50; ++i) {
        const int frame = 2 + 3 * i;
        const std::string key = keys[i % 3];
        text +=
            "{\"time_ms\":" + std::to_string(frame * 55) + ",\"key\":\"" + key + "\",\"action\":\"press\"}\n";
        text += "{\"time_ms\":" + std::to_string((frame + 1) * 55) + ",\"key\":\"" + key +
                "\",\"action\":\"release\"}\n";
    }
    return text;
}

// The failure shows before anything is played or replaced: the message is
// the output's own, and the other outputs keep their earlier files.
TEST(RunEdges, AnOutputThatCanNeverBeWrittenIsRefusedBeforeTheRun) {
    TempDir home;
    fs::create_directory(home / "recdir");
    for (const char* name : {"t.jsonl", "s.png"}) write_text(home / name, std::string("old ") + name);
    const auto r = run_quorlix(level_one({"--play-frames", "10", "--trace", "t.jsonl", "--record-inputs",
                                          "recdir", "--play-shot", "s.png", "--play-shot-frame", "5"}),
                               home.path(), kHeadless);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(said_after_banner(r.err), "game: cannot write the input recording recdir: Is a directory\n");
    EXPECT_EQ(read_text(home / "t.jsonl"), "old t.jsonl");
    EXPECT_EQ(read_text(home / "s.png"), "old s.png");
    EXPECT_EQ(names_in(home.path()),
              (std::vector<std::string>{"recdir", "s.png", "stderr.txt", "stdout.txt", "t.jsonl"}));
}

TEST(RunEdges, TwoOutputsThatNameOneFileAreRefused) {
    TempDir home;
    write_text(home / "t.jsonl", "old");
    fs::create_symlink("t.jsonl", home / "link.jsonl");
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"--trace", "x.jsonl", "--record-inputs", "x.jsonl"},
         "game: --trace x.jsonl and --record-inputs x.jsonl are the same file: each output needs a file of "
         "its "
         "own\n"},
        {{"--trace", "t.jsonl", "--record-inputs", "link.jsonl"},
         "game: --trace t.jsonl and --record-inputs link.jsonl are the same file: each output needs a file "
         "of "
         "its own\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--play-frames", "5"});
        const auto r = run_quorlix(level_one(args), home.path(), kHeadless);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(said_after_banner(r.err), c.said);
    }
    EXPECT_EQ(read_text(home / "t.jsonl"), "old");
    EXPECT_EQ(names_in(home.path()),
              (std::vector<std::string>{"link.jsonl", "stderr.txt", "stdout.txt", "t.jsonl"}));
}

// Stand-ins for /dev/stdout, /dev/fd/N and such, in the test's own folder:
// links there lead to the process's descriptors as the system's do, and a
// fault that replaced a link instead of writing through it would take only
// the test's own.
void plant_stream_links(const fs::path& home) {
    fs::create_directory(home / "fd");
    for (const char* n : {"1", "2", "3", "4"}) fs::create_symlink(std::string("/proc/self/fd/") + n, home / "fd" / n);
}

// A standard stream closed by the caller, or a /dev/fd/N it never opened, is
// not whatever a library opened since under that number.
TEST(RunEdges, OutputsGoOnlyToTheStreamsTheProgramWasStartedWith) {
    const auto close_from = [](int first) {
        return [first] {
            for (int fd = first; fd < 1024; ++fd) ::close(fd);
        };
    };
    const struct {
        const char* trace;
        std::function<void()> in_child;
    } cases[] = {
        {"fd/1", [] { ::close(STDOUT_FILENO); }},
        {"fd/3", close_from(3)},
        {"fd/4", close_from(3)},
    };
    for (const auto& c : cases) {
        TempDir home;
        plant_stream_links(home.path());
        const pid_t child = spawn_quorlix(level_one({"--play-frames", "5", "--trace", c.trace}), home.path(),
                                          kHeadless, c.in_child);
        const RunResult r = finish_quorlix(child, home.path());
        EXPECT_EQ(r.status, 1) << c.trace << ": " << r.err;
        EXPECT_EQ(said_after_banner(r.err),
                  "game: cannot write the trace file " + std::string(c.trace) + ": Bad file descriptor\n");
    }
}

// Two outputs on one stream, or an output beside the program's own
// messages: every line goes out whole, and holds what a file would.
TEST(RunEdges, LinesOnASharedStreamStayWhole) {
    TempDir home;
    plant_stream_links(home.path());
    write_text(home / "inputs.jsonl", busy_replay());
    const std::vector<std::string> common = {"--replay", "inputs.jsonl", "--play-frames", "160"};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--trace", "t.jsonl", "--record-inputs", "r.jsonl"});
    const auto files = run_quorlix(level_one(args), home.path(), kHeadless);
    ASSERT_EQ(files.status, 0) << files.err;
    const std::string trace = read_text(home / "t.jsonl");
    const std::string recording = read_text(home / "r.jsonl");
    ASSERT_GT(trace.size(), 3U * 4096U);
    ASSERT_GT(lines_of(recording).size(), 90U);

    args = common;
    args.insert(args.end(), {"--trace", "fd/1", "--record-inputs", "fd/1"});
    const auto both = run_quorlix(level_one(args), home.path(), kHeadless);
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(whole_lines_with(both.out, "{\"frame\":"), trace);
    EXPECT_EQ(whole_lines_with(both.out, "{\"time_ms\":"), recording);

    args = common;
    args.insert(args.end(), {"--trace", "fd/2"});
    std::vector<std::pair<std::string, std::string>> env = kHeadless;
    // The level's statistics are said after its last trace line was handed
    // over, while a buffered trace would still hold the end of it.
    env.emplace_back("QUORLIX_FRAME_STATS", "1");
    const auto beside = run_quorlix(level_one(args), home.path(), env);
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(whole_lines_with(beside.err, "{\"frame\":"), trace);
    EXPECT_GT(whole_lines_with(beside.err, "frame-stats L1:").size(), 0U);
}

// The capture's line names a file that is there: a run that kept the old
// file says nothing of a new one.
TEST(RunEdges, TheAudioCaptureIsAnnouncedOnlyWhenItIsInPlace) {
    TempDir home;
    std::vector<std::pair<std::string, std::string>> env = kHeadless;
    env.emplace_back("QUORLIX_AUDIO_CAPTURE", "cap.wav");
    const auto failed = run_quorlix(level_one({"--replay", "missing.jsonl"}), home.path(), env);
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_EQ(failed.err.find("audio-capture:"), std::string::npos) << failed.err;
    EXPECT_FALSE(fs::exists(home / "cap.wav"));

    const auto played = run_quorlix(level_one({"--play-frames", "3"}), home.path(), env);
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.err.find(" -> cap.wav\n"), std::string::npos) << played.err;
    EXPECT_TRUE(fs::exists(home / "cap.wav"));
}

}  // namespace
}  // namespace quorlix::test
