#include "prepare/file_write.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quorlix::prepare
