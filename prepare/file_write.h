// Writing a file so that nothing is lost: the bytes go into a fresh
// temporary file beside the target, "TARGET.XXXXXX.tmp", created exclusively
// and never through a link that stands in its place, and only a file that
// was written and closed whole is renamed over the target. On any failure
// the temporary file is removed again and the target stays as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace quorlix::prepare {

// The system calls of one write, each answering success and leaving errno
// set on failure; tests replace one to make that step fail.
struct FileWriteSteps {
    // Exclusive create of a new regular file, no link followed; -1 on failure.
    std::function<int(const std::string& path)> create;
    std::function<bool(int fd, std::span<const std::uint8_t> bytes)> write;  // all of them
    std::function<bool(int fd)> sync;                                        // to the device
    std::function<bool(int fd)> close;
    std::function<bool(const std::string& from, const std::string& to)> rename;  // replacing `to`
};

FileWriteSteps default_file_write_steps();

enum class WriteStep { none, create, write, sync, close, rename };

struct FileWriteResult {
    WriteStep failed = WriteStep::none;
    std::string temp;  // the temporary file's path (the last one tried when none could be made)
    std::error_code error;

    explicit operator bool() const { return failed == WriteStep::none; }
    // The system's text for the error, e.g. "No space left on device".
    std::string reason() const { return error.message(); }
};

enum class Sync { no, yes };

// Replaces `target` with `bytes` through a temporary file in the same folder.
// With Sync::yes the data reaches the device before the rename. A target that
// is a device or a pipe is written in place (`temp` stays empty).
FileWriteResult write_file_atomically(const std::filesystem::path& target,
                                      std::span<const std::uint8_t> bytes, Sync sync = Sync::no,
                                      const FileWriteSteps& steps = default_file_write_steps());

// Writes `bytes` as the new file `path` (created or truncated), checking
// every write and the close; a file that was not written whole is removed.
// An empty error code means success.
std::error_code write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// True when `name` is what write_file_atomically names a temporary file of
// the target named `target_name`: that name, a dot, six letters or digits
// and ".tmp".
bool is_temporary_file_name(std::string_view name, std::string_view target_name);

// Removes the temporary files that a killed writer of `target` left behind,
// the ones named by is_temporary_file_name and the older fixed name
// "TARGET.tmp": regular files and links (the link itself, never what it
// points to). Folders and anything else stay.
void remove_stale_temporary_files(const std::filesystem::path& target);

}  // namespace quorlix::prepare
