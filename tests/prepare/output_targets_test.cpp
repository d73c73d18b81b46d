/*
 * Checks how output paths are judged before a run and how files reach them at its end.
 * output_target_error tells up front whether a path can take a file, and outputs_sharing_a_file
 * finds two outputs that would land in the same one. write_file_atomically and StagedFiles put the
 * new bytes in a temporary file and rename it over the target, so a failure leaves the earlier
 * file whole. FileWriteSteps lets a test swap the create or rename step for one that fails with a
 * chosen errno.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "prepare/file_targets.h"
#include "prepare/file_write.h"
#include "prepare/game_files.h"
#include "tests/support/temp_dir.h"

namespace quorlix::prepare {
namespace {

namespace fs = std::filesystem;

// Old and new contents have the same length, so the tests must compare bytes, not sizes, to see
// whether a target was replaced.
const std::vector<std::uint8_t> kOld = {'o', 'l', 'd'};
const std::vector<std::uint8_t> kNew = {'n', 'e', 'w'};

// Sorted because directory order is unspecified. Comparing the complete list also catches
// temporary files left behind.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A target that can never take a file is known before anything is written.
TEST(OutputTargets, ATargetThatCanNeverTakeAFileSaysWhy) {
    test::TempDir dir;
    fs::create_directory(dir / "folder");
    test::write_file(dir / "file", kOld);
    // Nobody reads this pipe, so a check that did a plain blocking open for writing would hang
    // here.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    fs::create_symlink(dir / "folder", dir / "link-to-folder");
    // An empty error code means the target can take a file.
    const struct {
        fs::path target;
        std::error_code error;
    } cases[] = {
        {dir / "new.jsonl", {}},
        {dir / "file", {}},
        {dir / "fifo", {}},
        {dir / "folder", std::make_error_code(std::errc::is_a_directory)},
        {dir / "link-to-folder", std::make_error_code(std::errc::is_a_directory)},
        {dir / "missing" / "t.jsonl", std::make_error_code(std::errc::no_such_file_or_directory)},
        {dir / "file" / "t.jsonl", std::make_error_code(std::errc::not_a_directory)},
        // A link of the system's that leads to a file is never replaced.
        {"/proc/self/exe", make_error_code(WriteError::system_link)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(output_target_error(c.target), c.error) << c.target;
    }
    // Asking must not change anything: new.jsonl has not been created and no trial file remains.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"fifo", "file", "folder", "link-to-folder"}));
}

// "Permission denied" alone would blame the file, which may well be writable.
TEST(OutputTargets, AFolderThatRefusesTheTemporaryFileIsNamed) {
    test::TempDir dir;
    const fs::path target = dir / "out" / "t.jsonl";
    FileWriteSteps steps;
    // Fails the way open does, with -1 and the reason in errno.
    steps.create = [](const std::string&) {
        errno = EACCES;
        return -1;
    };
    test::write_file(target, kOld);
    const FileWriteResult written = write_file_atomically(target, kNew, steps);
    ASSERT_FALSE(written);
    // The bare EACCES is turned into an error of its own, which lets reason() name the folder
    // instead of the file.
    EXPECT_EQ(written.error, make_error_code(WriteError::folder_not_writable));
    EXPECT_EQ(written.reason(), "Permission denied to make a file in the folder " + (dir / "out").string());
    EXPECT_EQ(slurp_file(target), kOld);

    // Root makes files in any folder: only another user is refused at once.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod((dir / "out").c_str(), 0555), 0);
        // EXPECT rather than ASSERT, since a failure here must not skip giving the folder its
        // write permission back; without that, the file in it could not be deleted.
        EXPECT_EQ(output_target_error(target), make_error_code(WriteError::folder_not_writable));
        ASSERT_EQ(::chmod((dir / "out").c_str(), 0755), 0);
    }
}

TEST(OutputTargets, OutputsThatWouldEndInOneFileArePaired) {
    test::TempDir dir;
    test::write_file(dir / "x.jsonl", kOld);
    // The link's text is relative and so is resolved from the folder the link lies in.
    fs::create_symlink("x.jsonl", dir / "link.jsonl");
    fs::create_hard_link(dir / "x.jsonl", dir / "hard.jsonl");
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const int file_fd = ::open((dir / "x.jsonl").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(file_fd, 0);
    // Both ends are reached through /proc names, but they differ in kind: two outputs may share a
    // pipe, while the second name leads to x.jsonl and clashes with it.
    const std::string pipe_stream = "/proc/self/fd/" + std::to_string(pipe_fds[1]);
    const std::string file_stream = "/proc/self/fd/" + std::to_string(file_fd);

    const struct {
        const char* what;
        fs::path a;
        fs::path b;
        bool shared;
    } cases[] = {
        {"one name twice", dir / "t.jsonl", dir / "t.jsonl", true},
        {"one name spelled twice", dir / "t.jsonl", dir / "sub" / ".." / "t.jsonl", true},
        {"a link and its file", dir / "x.jsonl", dir / "link.jsonl", true},
        {"two names of one file", dir / "hard.jsonl", dir / "x.jsonl", true},
        {"a stream and the file it writes into", file_stream, dir / "x.jsonl", true},
        {"two files", dir / "t.jsonl", dir / "r.jsonl", false},
        {"two outputs on one stream", pipe_stream, pipe_stream, false},
    };
    // The table above holds plain paths, so this folder need not exist until the loop looks them
    // up. It makes sub/../t.jsonl a path that can be walked.
    fs::create_directory(dir / "sub");
    for (const auto& c : cases) {
        // An unrelated output comes first, so a clash must be reported as positions 1 and 2 and
        // not simply as the first pair.
        const std::vector<NamedOutput> outputs = {
            {"--play-shot", dir / "s.png"}, {"--trace", c.a}, {"--record-inputs", c.b}};
        const auto shared = outputs_sharing_a_file(outputs);
        EXPECT_EQ(shared.has_value(), c.shared) << c.what;
        if (shared) {
            EXPECT_EQ(*shared, (std::pair<std::size_t, std::size_t>{1, 2})) << c.what;
        }
    }
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    ::close(file_fd);
}

// A run's outputs move together: when one of them has nowhere to go at the
// end, none replaces its earlier file.
TEST(OutputTargets, StagedFilesMoveOnlyWhenEachHasAPlace) {
    test::TempDir dir;
    const std::vector<fs::path> targets = {dir / "t.jsonl", dir / "r.jsonl", dir / "s.png"};
    for (const fs::path& target : targets) test::write_file(target, kOld);
    {
        // The inner scope ends the life of the staged files before the folder is listed below.
        StagedFiles staged;
        for (const fs::path& target : targets) ASSERT_TRUE(staged.write(target, kNew));
        // The recording's name became a folder while the run played.
        fs::remove(targets[1]);
        fs::create_directory(targets[1]);
        std::vector<fs::path> placed;
        // The first target could have been replaced, yet placed stays empty: every target is
        // checked before the first move.
        const std::vector<StagedFailure> failures = staged.commit(&placed);
        ASSERT_EQ(failures.size(), 1U);
        EXPECT_EQ(failures[0].target, targets[1]);
        EXPECT_EQ(failures[0].result.reason(), "Is a directory");
        EXPECT_TRUE(placed.empty());
        // A refused commit also drops what was staged, so nothing is left to commit again.
        EXPECT_FALSE(staged.holds(targets[0]));
    }
    EXPECT_EQ(slurp_file(targets[0]), kOld);
    EXPECT_EQ(slurp_file(targets[2]), kOld);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"r.jsonl", "s.png", "t.jsonl"}));

    // A move that fails all the same drops the ones after it.
    fs::remove(targets[1]);
    test::write_file(targets[1], kOld);
    FileWriteSteps steps;
    // The targets pass the check before the moves, and then the second rename fails with EXDEV, as
    // one across file systems would. The other moves are real.
    steps.rename = [&](const std::string& from, const std::string& to) {
        if (to == targets[1].string()) {
            errno = EXDEV;
            return false;
        }
        std::error_code ec;
        fs::rename(from, to, ec);
        return !ec;
    };
    StagedFiles staged(steps);
    for (const fs::path& target : targets) ASSERT_TRUE(staged.write(target, kNew));
    std::vector<fs::path> placed;
    const std::vector<StagedFailure> failures = staged.commit(&placed);
    // Two targets keep their old contents, but just the move that failed is reported; the third
    // was not tried. The first stays replaced, as there is no rollback.
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_EQ(failures[0].target, targets[1]);
    EXPECT_EQ(placed, std::vector<fs::path>{targets[0]});
    EXPECT_EQ(slurp_file(targets[0]), kNew);
    EXPECT_EQ(slurp_file(targets[1]), kOld);
    EXPECT_EQ(slurp_file(targets[2]), kOld);
    // staged is still alive here, so commit itself must have removed the temporary files, not the
    // destructor.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"r.jsonl", "s.png", "t.jsonl"}));
}

}  // namespace
}  // namespace quorlix::prepare
