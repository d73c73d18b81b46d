#include "prepare/file_write.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "prepare/game_files.h"
#include "tests/support/temp_dir.h"

namespace quorlix::prepare {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kBytes = {'n', 'e', 'w'};

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileWrite, ReplacesTheTargetThroughAFreshTemporaryFile) {
    test::TempDir dir;
    const fs::path target = dir / "play.json";
    test::write_file(target, {'o', 'l', 'd'});
    std::string temp_seen;
    FileWriteSteps steps = default_file_write_steps();
    const auto create = steps.create;
    steps.create = [&](const std::string& path) {
        temp_seen = fs::path(path).filename().string();
        return create(path);
    };
    const FileWriteResult written = write_file_atomically(target, kBytes, Sync::yes, steps);
    ASSERT_TRUE(written) << written.reason();
    EXPECT_TRUE(is_temporary_file_name(temp_seen, "play.json")) << temp_seen;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"play.json"});
    EXPECT_EQ(slurp_file(target), kBytes);
}

TEST(FileWrite, TemporaryNamesAreTheTargetSixLettersOrDigitsAndTmp) {
    const std::pair<const char*, bool> cases[] = {
        {"play.json.a1B2c3.tmp", true},  {"play.json.ZZZZZZ.tmp", true},   {"play.json.tmp", false},
        {"play.json.a1B2c.tmp", false},  {"play.json.a1B2c34.tmp", false}, {"play.json.a1-2c3.tmp", false},
        {"play.json_a1B2c3.tmp", false}, {"play.jsonx.a1B2c3.tmp", false}, {"play.json.a1B2c3.tmpx", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(is_temporary_file_name(name, "play.json"), expected) << name;
}

// A device is written where it is, never replaced by a renamed file.
TEST(FileWrite, DevicesAreWrittenInPlaceAndFailuresCarryTheReason) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const FileWriteResult full = write_file_atomically("/dev/full", kBytes);
    EXPECT_EQ(full.failed, WriteStep::write);
    EXPECT_EQ(full.error, std::errc::no_space_on_device);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(write_file_atomically("/dev/null", kBytes));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    EXPECT_EQ(write_whole_file("/dev/full", kBytes), std::errc::no_space_on_device);
    test::TempDir dir;
    EXPECT_EQ(write_whole_file(dir / "missing" / "x", kBytes), std::errc::no_such_file_or_directory);
    const FileWriteResult missing = write_file_atomically(dir / "missing" / "x", kBytes);
    EXPECT_EQ(missing.failed, WriteStep::create);
    EXPECT_EQ(missing.reason(), std::make_error_code(std::errc::no_such_file_or_directory).message());
}

// Links planted where the writer works: at the target itself and at the very
// temporary name it will use (made predictable through the seam). The linked
// file is never written; a write that cannot be made leaves the target byte
// for byte, and whatever is renamed over the target is a regular file.
TEST(FileWrite, PlantedLinksAreNeverWrittenThrough) {
    const std::vector<std::uint8_t> kOld = {'o', 'l', 'd', 0, 0xFF};
    const std::vector<std::uint8_t> kVictim = {'m', 'i', 'n', 'e'};
    enum class Plant { at_target, at_temp_name, at_both };
    struct Case {
        const char* name;
        Plant plant;
        bool written;
    };
    const Case cases[] = {
        {"at the target", Plant::at_target, true},
        {"at the temporary name", Plant::at_temp_name, false},
        {"at both", Plant::at_both, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path target = dir / "shot.png";
        const fs::path temp = dir / "shot.png.AAAAAA.tmp";
        test::write_file(dir / "victim", kVictim);
        if (c.plant == Plant::at_target || c.plant == Plant::at_both) {
            fs::create_symlink(dir / "victim", target);
        } else {
            test::write_file(target, kOld);
        }
        if (c.plant != Plant::at_target) fs::create_symlink(dir / "victim", temp);
        FileWriteSteps steps = default_file_write_steps();
        steps.temp_name = [&temp](const std::string&) { return temp.string(); };

        const FileWriteResult whole = write_file_atomically(target, kBytes, Sync::no, steps);
        EXPECT_EQ(static_cast<bool>(whole), c.written) << whole.reason();
        EXPECT_EQ(slurp_file(dir / "victim"), kVictim);
        if (c.written) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
            EXPECT_EQ(slurp_file(target), kBytes);
        } else {
            EXPECT_EQ(whole.failed, WriteStep::create);
            EXPECT_EQ(whole.error, std::errc::file_exists);
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(temp)));
            if (c.plant == Plant::at_temp_name) EXPECT_EQ(slurp_file(target), kOld);
        }

        // The streamed form takes the same path.
        if (c.plant == Plant::at_target)
            fs::create_symlink(dir / "victim", dir / "trace.txt");
        else
            test::write_file(dir / "trace.txt", kOld);
        const fs::path trace_temp = dir / "trace.txt.AAAAAA.tmp";
        if (c.plant != Plant::at_target) fs::create_symlink(dir / "victim", trace_temp);
        steps.temp_name = [&trace_temp](const std::string&) { return trace_temp.string(); };
        const StreamedFile streamed = begin_streamed_file(dir / "trace.txt", steps);
        EXPECT_EQ(streamed.fd >= 0, c.written);
        if (streamed.fd >= 0) {
            ASSERT_TRUE(steps.write(streamed.fd, kBytes));
            ASSERT_TRUE(steps.close(streamed.fd));
            EXPECT_TRUE(end_streamed_file(streamed.result.temp, dir / "trace.txt", true, steps));
            EXPECT_EQ(slurp_file(dir / "trace.txt"), kBytes);
        } else {
            EXPECT_EQ(streamed.result.error, std::errc::file_exists);
            EXPECT_EQ(slurp_file(dir / "trace.txt"), kOld);
        }
        EXPECT_EQ(slurp_file(dir / "victim"), kVictim);
    }
}

// A write that fails part-way, whole or streamed, over an existing target
// and over a link: the old bytes stay, nothing is left beside them.
TEST(FileWrite, AFailedWriteKeepsTheOldTargetWhole) {
    const std::vector<std::uint8_t> kOld = {'o', 'l', 'd', '\n'};
    for (const bool through_link : {false, true}) {
        SCOPED_TRACE(through_link ? "through a link" : "a file");
        test::TempDir dir;
        const fs::path target = dir / "old.png";
        test::write_file(dir / "linked", kOld);
        if (through_link)
            fs::create_symlink(dir / "linked", target);
        else
            test::write_file(target, kOld);
        FileWriteSteps steps = default_file_write_steps();
        steps.write = [](int, std::span<const std::uint8_t>) {
            errno = EFBIG;
            return false;
        };
        const FileWriteResult whole = write_file_atomically(target, kBytes, Sync::no, steps);
        EXPECT_EQ(whole.failed, WriteStep::write);
        EXPECT_EQ(whole.error, std::errc::file_too_large);
        EXPECT_EQ(slurp_file(target), kOld);
        EXPECT_EQ(slurp_file(dir / "linked"), kOld);

        const StreamedFile streamed = begin_streamed_file(target);
        ASSERT_GE(streamed.fd, 0) << streamed.result.reason();
        ASSERT_TRUE(default_file_write_steps().write(streamed.fd, kBytes));
        ::close(streamed.fd);
        EXPECT_FALSE(end_streamed_file(streamed.result.temp, target, false));
        EXPECT_EQ(slurp_file(target), kOld);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"linked", "old.png"}));
    }
}

// A link to a device is the device: written in place, the link kept.
TEST(FileWrite, ALinkToADeviceIsWrittenInPlace) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    test::TempDir dir;
    fs::create_symlink("/dev/null", dir / "null.png");
    fs::create_symlink("/dev/full", dir / "full.png");
    EXPECT_TRUE(write_file_atomically(dir / "null.png", kBytes));
    EXPECT_EQ(write_whole_file(dir / "full.png", kBytes), std::errc::no_space_on_device);
    const StreamedFile streamed = begin_streamed_file(dir / "null.png");
    ASSERT_GE(streamed.fd, 0);
    EXPECT_EQ(streamed.result.temp, "");
    ::close(streamed.fd);
    EXPECT_TRUE(end_streamed_file(streamed.result.temp, dir / "null.png", true));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "null.png")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "full.png")));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"full.png", "null.png"}));
}

// The frame index grows line by line in place, but never through a link.
TEST(FileWrite, AppendsGrowARegularFileAndRefuseLinks) {
    test::TempDir dir;
    EXPECT_FALSE(append_to_file(dir / "frames.txt", "a 1\n"));
    EXPECT_FALSE(append_to_file(dir / "frames.txt", "b 2\n"));
    EXPECT_EQ(slurp_file(dir / "frames.txt"),
              (std::vector<std::uint8_t>{'a', ' ', '1', '\n', 'b', ' ', '2', '\n'}));
    test::write_file(dir / "victim", {'v'});
    fs::create_symlink(dir / "victim", dir / "linked.txt");
    EXPECT_TRUE(append_to_file(dir / "linked.txt", "x\n"));
    EXPECT_EQ(slurp_file(dir / "victim"), (std::vector<std::uint8_t>{'v'}));
}

}  // namespace
}  // namespace quorlix::prepare
