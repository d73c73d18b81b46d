#include "prepare/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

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
    fs::create_symlink("/dev/zero", dir / "link-to-zero");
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
        {"/dev/zero", 1 << 20, 0, "not a regular file"},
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

}  // namespace
}  // namespace quorlix::prepare
