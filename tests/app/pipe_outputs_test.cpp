// The outputs of a scripted run named as pipes, through the built program:
// a pipe that nobody reads, a reader that goes away part-way, and a reader
// that takes everything. Each run has a time limit, since a pipe that is
// waited on for ever is one of the faults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/app_support.h"
#include "tests/support/mdi_writer.h"

namespace quorlix {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kGame = QUORLIX_FIXTURE_GAME_DIR;
// Far above a sanitized build's few seconds for these runs.
constexpr auto kLimit = std::chrono::seconds(120);

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

bool has_ended(pid_t child) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid != 0;
}

// A run of level 1 with `extra` arguments, started in `home`.
pid_t start_level(const test::TempDir& home, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--game-dir", kGame, "--play", "--level", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    return test::spawn_quorlix(args, home.path(), test::kHeadless);
}

// Collects the run's end; one still running at `deadline` is killed, and the
// test fails.
test::RunResult finish_by(pid_t child, const test::TempDir& home, Clock::time_point deadline) {
    while (child > 0 && !has_ended(child) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (child > 0 && !has_ended(child)) {
        ADD_FAILURE() << "the run was still going after " << kLimit.count() << " s";
        kill(child, SIGKILL);
    }
    return test::finish_quorlix(child, home.path());
}

// A reader of the pipe at `path`, there before the program opens it, with
// the smallest pipe the system allows, so that a few pages of output fill it.
int open_reader(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
#ifdef F_SETPIPE_SZ
    if (fd >= 0) ::fcntl(fd, F_SETPIPE_SZ, 4096);
#endif
    return fd;
}

// Reads from the non-blocking `reader` while the run goes on: up to `most`
// bytes, or everything until the run has ended.
std::string read_from(int reader, pid_t child, std::size_t most, Clock::time_point deadline) {
    std::string got;
    char buffer[4096];
    while (got.size() < most && Clock::now() < deadline) {
        const bool ended = has_ended(child);
        const ssize_t n = ::read(reader, buffer, std::min(sizeof buffer, most - got.size()));
        if (n > 0) {
            got.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (ended) break;  // everything it wrote has been read
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got;
}

fs::path make_fifo(const test::TempDir& home, const std::string& name) {
    const fs::path path = home / name;
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return path;
}

struct Case {
    const char* name;
    std::vector<std::string> args;  // the output named "PIPE"
    std::string pipe;               // its file name
    std::string failure;            // the message, up to the reason
};

const Case kCases[] = {
    {"trace",
     {"--play-frames", "300", "--trace", "PIPE"},
     "trace.jsonl",
     "game: cannot write the trace file "},
    {"screenshot", {"--play-shot", "PIPE"}, "shot.bmp", "game: could not write the screenshot "},
};

std::vector<std::string> naming(const Case& c, const std::string& path) {
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
        if (a == "PIPE") a = path;
    return args;
}

TEST(PipeOutputs, APipeThatNobodyReadsIsSaidAtOnce) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        test::TempDir home;
        make_fifo(home, c.pipe);
        const auto deadline = Clock::now() + kLimit;
        const test::RunResult r = finish_by(start_level(home, naming(c, c.pipe)), home, deadline);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(count_of(r.err, c.failure + c.pipe + ": nobody is reading it\n"), 1U) << r.err;
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(home / c.pipe)));
    }
}

// The reader takes a few bytes and leaves while the output is far from
// written: the program says so with the reason and ends with status 1,
// instead of being killed by the signal.
TEST(PipeOutputs, AReaderThatGoesAwayEndsTheOutputWithTheReason) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        test::TempDir home;
        const fs::path fifo = make_fifo(home, c.pipe);
        const int reader = open_reader(fifo);
        ASSERT_GE(reader, 0);
        const auto deadline = Clock::now() + kLimit;
        const pid_t child = start_level(home, naming(c, c.pipe));
        const std::string head = read_from(reader, child, 10, deadline);
        ::close(reader);
        const test::RunResult r = finish_by(child, home, deadline);
        EXPECT_EQ(head.size(), 10U);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(count_of(r.err, c.failure), 1U) << r.err;
        EXPECT_EQ(count_of(r.err, c.failure + c.pipe + ": Broken pipe\n"), 1U) << r.err;
    }
}

// A pipe that is read gets what a file would get.
TEST(PipeOutputs, APipeThatIsReadGetsTheWholeOutput) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        test::TempDir home;
        const auto deadline = Clock::now() + kLimit;
        const test::RunResult to_file = finish_by(start_level(home, naming(c, "file")), home, deadline);
        ASSERT_EQ(to_file.status, 0) << to_file.err;
        const std::string expected = test::read_text(home / "file");
        ASSERT_GT(expected.size(), 4096U);

        const fs::path fifo = make_fifo(home, c.pipe);
        const int reader = open_reader(fifo);
        ASSERT_GE(reader, 0);
        const pid_t child = start_level(home, naming(c, c.pipe));
        const std::string got = read_from(reader, child, expected.size() + 1, deadline);
        ::close(reader);
        const test::RunResult r = finish_by(child, home, deadline);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(got == expected) << got.size() << " bytes read of " << expected.size();
    }
}

// Outputs named as the program's own standard streams, as a shell user
// names them (`--trace /dev/stdout > file`): written through the streams,
// which here go to files, after what the program printed there; no link is
// replaced and nothing else is made. The links stand in for /dev/stdout and
// /dev/fd, which a broken build run as root would replace.
TEST(PipeOutputs, StandardStreamsByNameAreWrittenThroughTheStreams) {
    test::TempDir home;
    fs::create_directories(home / "so");
    fs::create_symlink("/proc/self/fd/1", home / "so" / "stdout");
    fs::create_symlink("/proc/self/fd/2", home / "so" / "stderr");
    fs::create_symlink("/proc/self/fd", home / "so" / "fd");
    const auto deadline = Clock::now() + kLimit;
    auto env = test::kHeadless;
    env.emplace_back("QUORLIX_DRAW_LOG", "/proc/self/fd/2");
    const test::RunResult played = finish_by(
        test::spawn_quorlix({"--game-dir", kGame, "--play", "--level", "1", "--play-frames", "2", "--trace",
                             "so/stdout", "--play-shot", "so/stderr", "--record-inputs", "so/fd/2"},
                            home.path(), env),
        home, deadline);
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(count_of(played.out, "{\"frame\":"), 1U) << played.out;  // the shot ends the run at tick 1
    EXPECT_LT(played.out.find("audio: music backend"), played.out.find("{\"frame\":0,")) << played.out;
    EXPECT_GT(count_of(played.err, "{\"f\":0,"), 0U) << played.err;
    EXPECT_NE(played.err.find("BM"), std::string::npos);
    EXPECT_EQ(played.err.find("cannot write"), std::string::npos) << played.err;

    test::write_file(home / "song.mdi", test::demo_mdi_song());
    const test::RunResult rendered =
        finish_by(test::spawn_quorlix({"--render-audio", "song.mdi", "--music-device", "opl",
                                       "--render-audio-secs", "0.1", "--render-audio-out", "so/stdout"},
                                      home.path(), test::kHeadless),
                  home, deadline);
    EXPECT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_LT(rendered.out.find("RIFF"), rendered.out.find("render-audio: ")) << rendered.out.size();

    for (const char* name : {"stdout", "stderr", "fd"})
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(home / "so" / name))) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(home / "so"), fs::directory_iterator()), 3);
}

}  // namespace
}  // namespace quorlix
