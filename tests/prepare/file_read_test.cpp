#include "prepare/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/device_node.h"
#include "tests/support/temp_dir.h"

namespace quorlix::prepare {
namespace {

namespace fs = std::filesystem;

// What is read and what is refused, and the reason given; a pipe or a device
// is refused at once, never waited on or read without end.
TEST(FileRead, ReadsOnlyRegularFilesWithinTheLimit) {
    test::TempDir dir;
    const std::vector<std::uint8_t> ten(10, 'x');
    test::write_file(dir / "ten", ten);
    test::write_file(dir / "empty", {});
    fs::create_symlink(dir / "ten", dir / "link-to-ten");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    test::TempDir devices;
    const fs::path zero = test::device_node(devices.path(), test::Device::zero);
    if (zero.empty()) GTEST_SKIP() << "no zero device here";
    fs::create_symlink(zero, dir / "link-to-zero");
    struct Case {
        fs::path path;
        std::uint64_t limit;
        std::size_t size;    // read
        std::string reason;  // refused: why
    };
    const Case cases[] = {
        {dir / "ten", 10, 10, ""},
        {dir / "empty", 10, 0, ""},
        {dir / "link-to-ten", 10, 10, ""},
        {dir / "ten", 9, 0, "larger than 9 bytes"},
        {dir / "missing", 10, 0, "No such file or directory"},
        {dir / "folder", 10, 0, "Is a directory"},
        {dir / "fifo", 10, 0, "not a regular file"},
        {zero, 1 << 20, 0, "not a regular file"},
        {dir / "link-to-zero", 1 << 20, 0, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const FileReadResult file = read_regular_file(c.path, c.limit);
        EXPECT_EQ(static_cast<bool>(file), c.reason.empty());
        EXPECT_EQ(file.reason(), c.reason);
        EXPECT_EQ(file.bytes.size(), c.size);
    }
    EXPECT_EQ(read_regular_file(dir / "ten", 10).bytes, ten);
}

// A kernel file states a size of 0 and holds more: the limit holds for what
// is read, not for what the file states.
TEST(FileRead, TheLimitHoldsForContentLongerThanTheStatedSize) {
    const fs::path status = "/proc/self/status";
    struct stat info {};
    if (::stat(status.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0)
        GTEST_SKIP() << "no kernel file that states a size of 0";
    const FileReadResult whole = read_regular_file(status, 1 << 20);
    ASSERT_TRUE(whole) << whole.reason();
    ASSERT_GT(whole.bytes.size(), 16U);
    const FileReadResult cut = read_regular_file(status, 16);
    EXPECT_FALSE(cut);
    EXPECT_EQ(cut.reason(), "larger than 16 bytes");
    EXPECT_TRUE(cut.bytes.empty());
}

}  // namespace
}  // namespace quorlix::prepare
