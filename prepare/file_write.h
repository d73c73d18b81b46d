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
    // The next temporary name to try for the target, "TARGET.XXXXXX.tmp";
    // tests make it predictable to plant something there first.
    std::function<std::string(const std::string& target)> temp_name;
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
// is a character device or a pipe, or a link to one (/dev/stdout, a FIFO),
// is written in place (`temp` stays empty); a link to anything else is
// replaced, never written through.
FileWriteResult write_file_atomically(const std::filesystem::path& target,
                                      std::span<const std::uint8_t> bytes, Sync sync = Sync::no,
                                      const FileWriteSteps& steps = default_file_write_steps());

// write_file_atomically for callers that only need the reason: an empty
// error code means success.
std::error_code write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// A file written piece by piece over a run (a trace, a recording) by its
// caller: `begin_streamed_file` makes the temporary file as
// write_file_atomically does and hands out its open descriptor (or, for a
// character device or a pipe, the target opened in place: `temp` empty).
// The caller writes and closes it, then `end_streamed_file` moves a file
// that was written and closed whole over the target, or removes it, so that
// the old target stays whole.
struct StreamedFile {
    int fd = -1;
    FileWriteResult result;  // `temp`, or why nothing could be opened
};
StreamedFile begin_streamed_file(const std::filesystem::path& target,
                                 const FileWriteSteps& steps = default_file_write_steps());
FileWriteResult end_streamed_file(const std::string& temp, const std::filesystem::path& target,
                                  bool written_whole,
                                  const FileWriteSteps& steps = default_file_write_steps());

// Adds `text` at the end of the index file `path` (made when missing), in
// place: a line per dumped frame, which a rewrite per line would make cost
// the square of the run. Only a regular file of our own is appended to,
// never one behind a link; a failed append leaves the earlier lines whole.
std::error_code append_to_file(const std::filesystem::path& path, std::string_view text);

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
