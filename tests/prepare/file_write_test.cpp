#include "prepare/file_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "prepare/game_files.h"
#include "tests/support/device_node.h"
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

// Replaces `target` with kBytes, written whole or streamed.
void replace_with_bytes(const fs::path& target, bool streamed) {
    if (streamed) {
        const StreamedFile file = begin_streamed_file(target);
        ASSERT_GE(file.fd, 0) << file.result.reason();
        ASSERT_TRUE(default_file_write_steps().write(file.fd, kBytes));
        ::close(file.fd);
        ASSERT_TRUE(end_streamed_file(file.result.temp, target, true));
    } else {
        ASSERT_TRUE(write_file_atomically(target, kBytes));
    }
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
    const FileWriteResult written = write_file_atomically(target, kBytes, steps);
    ASSERT_TRUE(written) << written.reason();
    EXPECT_TRUE(is_temporary_file_name(temp_seen, "play.json")) << temp_seen;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"play.json"});
    EXPECT_EQ(slurp_file(target), kBytes);
}

// Only names the writer makes count, so that clearing leftovers never takes
// a file of the player's that merely looks like one.
TEST(FileWrite, TemporaryNamesAreTheTargetTheMarkSixLettersOrDigitsAndTmp) {
    const std::pair<const char*, bool> cases[] = {
        {"play.json.quorlix-a1B2c3.tmp", true},
        {"play.json.quorlix-ZZZZZZ.tmp", true},
        {"play.json.tmp", false},
        {"play.json.a1B2c3.tmp", false},
        {"play.json.backup.tmp", false},
        {"play.json.quorlix-a1B2c.tmp", false},
        {"play.json.quorlix-a1B2c34.tmp", false},
        {"play.json.quorlix-a1-2c3.tmp", false},
        {"play.json_quorlix-a1B2c3.tmp", false},
        {"play.jsonx.quorlix-a1B2c3.tmp", false},
        {"play.json.quorlix-a1B2c3.tmpx", false},
        {"play.json.quorlix_a1B2c3.tmp", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(is_temporary_file_name(name, "play.json"), expected) << name;
}

// A device is written where it is, never replaced by a renamed file.
TEST(FileWrite, DevicesAreWrittenInPlaceAndFailuresCarryTheReason) {
    test::TempDir devices;
    const fs::path full_device = test::device_node(devices.path(), test::Device::full);
    const fs::path null_device = test::device_node(devices.path(), test::Device::null);
    if (full_device.empty() || null_device.empty()) GTEST_SKIP() << "no device nodes here";
    const FileWriteResult full = write_file_atomically(full_device, kBytes);
    EXPECT_EQ(full.failed, WriteStep::write);
    EXPECT_EQ(full.error, std::errc::no_space_on_device);
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(full_device)));
    EXPECT_TRUE(write_file_atomically(null_device, kBytes));
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(null_device)));

    EXPECT_EQ(write_whole_file(full_device, kBytes), std::errc::no_space_on_device);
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

        const FileWriteResult whole = write_file_atomically(target, kBytes, steps);
        EXPECT_EQ(static_cast<bool>(whole), c.written) << whole.reason();
        EXPECT_EQ(slurp_file(dir / "victim"), kVictim);
        if (c.written) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
            EXPECT_EQ(slurp_file(target), kBytes);
        } else {
            EXPECT_EQ(whole.failed, WriteStep::create);
            EXPECT_EQ(whole.error, std::errc::file_exists);
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(temp)));
            if (c.plant == Plant::at_temp_name) {
                EXPECT_EQ(slurp_file(target), kOld);
            }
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
        const FileWriteResult whole = write_file_atomically(target, kBytes, steps);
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
    test::TempDir devices;
    const fs::path full_device = test::device_node(devices.path(), test::Device::full);
    const fs::path null_device = test::device_node(devices.path(), test::Device::null);
    if (full_device.empty() || null_device.empty()) GTEST_SKIP() << "no device nodes here";
    test::TempDir dir;
    fs::create_symlink(null_device, dir / "null.png");
    fs::create_symlink(full_device, dir / "full.png");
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
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(full_device)));
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(null_device)));
}

// A link that leads to a device when it is looked at and to the player's
// file when it is opened: that file is never written, and the link is
// replaced by the new file as any link to a file is.
TEST(FileWrite, ALinkSwappedBeforeTheOpenIsReplacedNotWrittenThrough) {
    test::TempDir devices;
    const fs::path null_device = test::device_node(devices.path(), test::Device::null);
    if (null_device.empty()) GTEST_SKIP() << "no null device here";
    const std::vector<std::uint8_t> kPrecious = {'m', 'i', 'n', 'e', '!'};
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "whole");
        test::TempDir dir;
        test::write_file(dir / "precious", kPrecious);
        const fs::path target = dir / "out.bin";
        fs::create_symlink(null_device, target);
        FileWriteSteps steps = default_file_write_steps();
        int opens = 0;
        steps.open_in_place = [&, open = steps.open_in_place](const std::string& path) {
            ++opens;
            fs::remove(target);
            fs::create_symlink(dir / "precious", target);
            return open(path);
        };
        if (streamed) {
            const StreamedFile file = begin_streamed_file(target, steps);
            ASSERT_GE(file.fd, 0) << file.result.reason();
            EXPECT_NE(file.result.temp, "");
            ASSERT_TRUE(steps.write(file.fd, kBytes));
            ASSERT_TRUE(steps.close(file.fd));
            EXPECT_TRUE(end_streamed_file(file.result.temp, target, true, steps));
        } else {
            const FileWriteResult written = write_file_atomically(target, kBytes, steps);
            EXPECT_TRUE(written) << written.reason();
            EXPECT_NE(written.temp, "");
        }
        EXPECT_EQ(opens, 1);
        EXPECT_EQ(slurp_file(dir / "precious"), kPrecious);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        EXPECT_EQ(slurp_file(target), kBytes);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"out.bin", "precious"}));
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status(null_device)));
    }
}

// The new file takes the permission bits of the one it replaces, or of the
// file a replaced link led to; a file where there was none gets what any
// new file gets.
TEST(FileWrite, AReplacedFileKeepsItsPermissionBits) {
    test::TempDir dir;
    test::write_file(dir / "fresh", kBytes);
    const unsigned usual = test::permission_bits(dir / "fresh");
    struct Case {
        const char* name;
        std::optional<unsigned> old;  // none: no file there
        bool through_link;
        unsigned expected;
    };
    const Case cases[] = {
        {"private", 0600, false, 0600},        {"group reads", 0640, false, 0640},
        {"read-only", 0444, false, 0444},      {"unusual", 0705, false, 0705},
        {"link to private", 0600, true, 0600}, {"new", std::nullopt, false, usual},
    };
    for (const Case& c : cases) {
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (streamed ? ", streamed" : ", whole"));
            const fs::path target = dir / (std::string(c.name) + (streamed ? ".trace" : ".json"));
            if (c.old) {
                const fs::path file = c.through_link ? fs::path(target.string() + ".linked") : target;
                test::write_file(file, {'o', 'l', 'd'});
                ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(*c.old)), 0);
                if (c.through_link) fs::create_symlink(file, target);
            }
            ASSERT_NO_FATAL_FAILURE(replace_with_bytes(target, streamed));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
            EXPECT_EQ(slurp_file(target), kBytes);
            EXPECT_EQ(test::permission_bits(target), c.expected);
        }
    }
}

// Each step of a replace, through the seam: the file reaches the device
// before the rename, and its folder after it, whole or streamed. A folder
// that cannot be flushed is said, the new file being in place.
TEST(FileWrite, EveryReplaceFlushesTheFileBeforeTheRenameAndTheFolderAfter) {
    test::TempDir dir;
    const fs::path target = dir / "play.json";
    test::write_file(target, {'o', 'l', 'd'});
    std::vector<std::string> calls;
    bool folder_fails = false;
    const FileWriteSteps real = default_file_write_steps();
    FileWriteSteps steps;
    steps.create = [&](const std::string& path) {
        calls.push_back("create");
        return real.create(path);
    };
    steps.write = [&](int fd, std::span<const std::uint8_t> bytes) {
        calls.push_back("write");
        return real.write(fd, bytes);
    };
    steps.sync = [&](int fd) {
        calls.push_back("sync");
        return real.sync(fd);
    };
    steps.close = [&](int fd) {
        calls.push_back("close");
        return real.close(fd);
    };
    steps.rename = [&](const std::string& from, const std::string& to) {
        calls.push_back("rename");
        return real.rename(from, to);
    };
    steps.sync_folder = [&](const std::string& folder) {
        calls.push_back("sync folder" + std::string(fs::equivalent(folder, dir.path()) ? "" : " elsewhere"));
        if (!folder_fails) return real.sync_folder(folder);
        errno = EIO;
        return false;
    };

    ASSERT_TRUE(write_file_atomically(target, kBytes, steps));
    EXPECT_EQ(calls, (std::vector<std::string>{"create", "write", "sync", "close", "rename", "sync folder"}));

    calls.clear();
    const StreamedFile file = begin_streamed_file(target, steps);
    ASSERT_GE(file.fd, 0) << file.result.reason();
    ASSERT_TRUE(real.write(file.fd, kBytes));
    ASSERT_TRUE(real.close(file.fd));
    ASSERT_TRUE(end_streamed_file(file.result.temp, target, true, steps));
    EXPECT_EQ(calls, (std::vector<std::string>{"create", "sync", "close", "rename", "sync folder"}));

    folder_fails = true;
    const std::vector<std::uint8_t> kNewer = {'n', 'e', 'w', 'e', 'r'};
    const FileWriteResult unsure = write_file_atomically(target, kNewer, steps);
    EXPECT_EQ(unsure.failed, WriteStep::sync_folder);
    EXPECT_EQ(unsure.error, std::errc::io_error);
    EXPECT_EQ(slurp_file(target), kNewer);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"play.json"});
}

// A pipe that nobody reads fails at once with its own reason, named or
// behind a link, whole or streamed; a pipe that is read takes the bytes.
TEST(FileWrite, APipeThatNobodyReadsFailsAtOnce) {
    test::TempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, dir / "link");
    for (const fs::path& path : {fifo, dir / "link"}) {
        SCOPED_TRACE(path.filename().string());
        const FileWriteResult whole = write_file_atomically(path, kBytes);
        EXPECT_EQ(whole.failed, WriteStep::open);
        EXPECT_EQ(whole.error, WriteError::nobody_reading);
        EXPECT_EQ(whole.reason(), "nobody is reading it");
        const StreamedFile streamed = begin_streamed_file(path);
        EXPECT_LT(streamed.fd, 0);
        EXPECT_EQ(streamed.result.error, WriteError::nobody_reading);
    }
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(write_file_atomically(dir / "link", kBytes));
    std::vector<std::uint8_t> got(16);
    got.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(reader, got.data(), got.size()))));
    ::close(reader);
    EXPECT_EQ(got, kBytes);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"fifo", "link"}));
}

// A path that names one of the process's own descriptors is written through
// that descriptor, from where it stands (as a shell's "> file" expects),
// whatever the descriptor is open on: named in /proc, through a folder link
// to /proc/self/fd as /dev/fd is one, or through links that lead there, whole
// or streamed. No link is ever replaced.
TEST(FileWrite, OwnDescriptorsAreWrittenWhereTheyStand) {
    test::TempDir dir;
    const fs::path redirected = dir / "redirected";
    const int fd = ::open(redirected.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(default_file_write_steps().write(fd, std::vector<std::uint8_t>{'>', '\n'}));
    const std::string n = std::to_string(fd);
    fs::create_symlink("/proc/self/fd/" + n, dir / "stand-in");
    fs::create_symlink("stand-in", dir / "chain");
    fs::create_symlink("/proc/self/fd", dir / "fd");
    const std::vector<fs::path> paths = {"/proc/self/fd/" + n, dir / "stand-in", dir / "chain",
                                         dir / "fd" / n};
    std::vector<std::uint8_t> expected = {'>', '\n'};
    for (const fs::path& path : paths) {
        SCOPED_TRACE(path.string());
        ASSERT_TRUE(write_file_atomically(path, kBytes));
        expected.insert(expected.end(), kBytes.begin(), kBytes.end());
        const StreamedFile streamed = begin_streamed_file(path);
        ASSERT_GE(streamed.fd, 0) << streamed.result.reason();
        EXPECT_TRUE(streamed.result.temp.empty());
        ASSERT_TRUE(default_file_write_steps().write(streamed.fd, std::vector<std::uint8_t>{'s'}));
        ::close(streamed.fd);
        EXPECT_TRUE(end_streamed_file(streamed.result.temp, path, true));
        expected.push_back('s');
    }
    EXPECT_EQ(slurp_file(redirected), expected);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "stand-in")));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"chain", "fd", "redirected", "stand-in"}));

    // A descriptor that is not open, or open only for reading, takes nothing.
    const int reading = ::open(redirected.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    ::close(fd);
    for (const int number : {fd, reading}) {
        const FileWriteResult refused =
            write_file_atomically("/proc/self/fd/" + std::to_string(number), kBytes);
        EXPECT_EQ(refused.failed, WriteStep::open);
        EXPECT_EQ(refused.error, std::errc::bad_file_descriptor);
    }
    ::close(reading);
    EXPECT_EQ(slurp_file(redirected), expected);
}

// A link in /dev that leads to a file is the system's: it is never replaced,
// and the file it leads to, which the link's owner may write, is never
// written. The link is planted in /dev/shm by an ordinary user, who can
// change nothing else of /dev's.
TEST(FileWrite, ALinkOfTheSystemsIsNeverReplaced) {
    const std::string kNoShm = "no /dev/shm to write in here";
    test::TempDir dir;
    const fs::path victim = dir / "victim";
    test::write_file(victim, {'v'});
    ASSERT_EQ(::chmod(victim.c_str(), 0666), 0);
    const std::string wrong = test::as_ordinary_user([&]() -> std::string {
        const fs::path shm = "/dev/shm";
        if (!fs::is_directory(shm) || ::access(shm.c_str(), W_OK) != 0) return kNoShm;
        const fs::path link = shm / ("quorlix-test-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove(link, ec);
        fs::create_symlink(victim, link, ec);
        if (ec) return "no link planted: " + ec.message();
        const FileWriteResult whole = write_file_atomically(link, kBytes);
        const StreamedFile streamed = begin_streamed_file(link);
        if (streamed.fd >= 0) {
            ::close(streamed.fd);
            end_streamed_file(streamed.result.temp, link, false);
        }
        const bool still_link = fs::is_symlink(fs::symlink_status(link, ec));
        fs::remove(link, ec);
        std::string said;
        if (whole.error != WriteError::system_link) said += "whole: " + whole.reason() + "\n";
        if (streamed.fd != -1 || streamed.result.error != WriteError::system_link)
            said += "streamed: " + streamed.result.reason() + "\n";
        if (!still_link) said += "the link was replaced\n";
        return said;
    });
    if (wrong == kNoShm) GTEST_SKIP() << wrong;
    EXPECT_EQ(wrong, "");
    EXPECT_EQ(slurp_file(victim), (std::vector<std::uint8_t>{'v'}));
}

// A file that another user replaces (root, through sudo) stays its owner's,
// and one that differs from root's only in its group keeps that group; the
// permission bits stay as they were, whole or streamed.
TEST(FileWrite, AReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    struct Case {
        const char* name;
        uid_t uid;
        gid_t gid;
        unsigned mode;
    };
    const Case cases[] = {
        {"another user's", 65534, 65534, 0600},
        {"root's in another group", 0, 65534, 0640},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (streamed ? ", streamed" : ", whole"));
            const fs::path target = dir / (streamed ? "trace.jsonl" : "play.json");
            test::write_file(target, {'o', 'l', 'd'});
            ASSERT_EQ(::chown(target.c_str(), c.uid, c.gid), 0);
            ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.mode)), 0);
            ASSERT_NO_FATAL_FAILURE(replace_with_bytes(target, streamed));
            struct stat info {};
            ASSERT_EQ(::lstat(target.c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(info.st_uid, c.uid);
            EXPECT_EQ(info.st_gid, c.gid);
            EXPECT_EQ(info.st_mode & 07777, c.mode);
            EXPECT_EQ(slurp_file(target), kBytes);
        }
    }
}

// A run's files wait under their temporary names: dropped, every old file
// stays byte for byte and nothing is left; committed, each takes its place,
// a target written twice holding the last. What cannot be moved is told.
TEST(FileWrite, StagedFilesMoveTogetherOrNotAtAll) {
    test::TempDir dir;
    const std::vector<std::uint8_t> kOld = {'o', 'l', 'd'};
    const fs::path shot = dir / "shot.png";
    const fs::path trace = dir / "trace.jsonl";
    test::write_file(shot, kOld);
    test::write_file(trace, kOld);
    auto stage_run = [&](StagedFiles& staged) {
        ASSERT_TRUE(staged.write(shot, std::vector<std::uint8_t>{'f', 'i', 'r', 's', 't'}));
        ASSERT_TRUE(staged.write(shot, kBytes));
        for (int level = 0; level < 2; ++level) {
            const StreamedFile streamed = begin_streamed_file(trace);
            ASSERT_GE(streamed.fd, 0);
            ASSERT_TRUE(default_file_write_steps().write(streamed.fd, kBytes));
            ::close(streamed.fd);
            ASSERT_TRUE(staged.add_streamed(streamed.result.temp, trace, true));
        }
        EXPECT_EQ(slurp_file(shot), kOld);
        EXPECT_EQ(slurp_file(trace), kOld);
        EXPECT_EQ(names_in(dir.path()).size(), 4U);  // the two files and one temporary file each
    };
    {
        StagedFiles dropped;
        stage_run(dropped);
    }
    EXPECT_EQ(slurp_file(shot), kOld);
    EXPECT_EQ(slurp_file(trace), kOld);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"shot.png", "trace.jsonl"}));

    StagedFiles kept;
    stage_run(kept);
    EXPECT_TRUE(kept.commit().empty());
    EXPECT_EQ(slurp_file(shot), kBytes);
    EXPECT_EQ(slurp_file(trace), kBytes);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"shot.png", "trace.jsonl"}));

    FileWriteSteps steps;
    steps.rename = [](const std::string&, const std::string&) {
        errno = EXDEV;
        return false;
    };
    StagedFiles failing(steps);
    ASSERT_TRUE(failing.write(shot, kOld));
    const std::vector<StagedFailure> failures = failing.commit();
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_EQ(failures[0].target, shot);
    EXPECT_EQ(failures[0].result.error, std::errc::cross_device_link);
    EXPECT_EQ(slurp_file(shot), kBytes);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"shot.png", "trace.jsonl"}));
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
