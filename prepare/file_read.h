// Reading a whole file the player named or that the program keeps: only a
// regular file (a link to one counts) is read, never more than a limit that
// fits its format, and a pipe or a device is refused without waiting on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace quorlix::prepare {

enum class ReadFailure { none, open, not_regular, too_large, read };

struct FileReadResult {
    std::vector<std::uint8_t> bytes;
    ReadFailure failed = ReadFailure::none;
    std::error_code error;  // the system's error for open and read
    std::uint64_t max_bytes = 0;

    explicit operator bool() const { return failed == ReadFailure::none; }
    // Why the file was not read, for a message: the system's text
    // ("No such file or directory", "Is a directory"), "not a regular file" or
    // "larger than N bytes".
    std::string reason() const;
};

// The whole file at `path` when it is a regular file of at most `max_bytes`
// bytes. The file type is that of what was opened (checked after the open,
// which never blocks), so a link swapped in between cannot slip a FIFO past.
FileReadResult read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace quorlix::prepare
