// Writing a file so that nothing is lost: the bytes go into a fresh
// temporary file beside the target, "TARGET.quorlix-XXXXXX.tmp", created
// exclusively and never through a link that stands in its place, given the
// owner (where the process may set it) and the permission bits of the file
// it replaces, flushed to the device, and only a file that was written and
// closed whole is renamed over the target, the folder then flushed so that
// the new name survives a power cut too. On any failure the temporary file
// is removed again and the target stays as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace quorlix::prepare {

// Failures of a write that the system has no error number of its own for.
enum class WriteError {
    nobody_reading = 1,   // a pipe that no program has open for reading
    system_link,          // a link in /dev or /proc that leads to no device, pipe or descriptor of ours
    folder_not_writable,  // the folder takes no new file, whatever the target itself allows
};
const std::error_category& write_error_category();
std::error_code make_error_code(WriteError error);

}  // namespace quorlix::prepare

template <>
struct std::is_error_code_enum<quorlix::prepare::WriteError> : std::true_type {};

namespace quorlix::prepare {

// The system calls of one write, each answering success and leaving errno
// set on failure; tests replace one to make that step fail or to change the
// files between two steps. A step left empty is the system's own.
struct FileWriteSteps {
    // The next temporary name to try for the target, "TARGET.quorlix-XXXXXX.tmp";
    // tests make it predictable to plant something there first.
    std::function<std::string(const std::string& target)> temp_name;
    // Exclusive create of a new regular file, no link followed; -1 on failure.
    std::function<int(const std::string& path)> create;
    // Opens for writing a target that looked like a device or a pipe, where
    // it stands: links followed, nothing created or truncated, no wait for a
    // pipe's reader (a pipe without one fails with ENXIO); -1 on failure.
    std::function<int(const std::string& path)> open_in_place;
    std::function<bool(int fd, std::span<const std::uint8_t> bytes)> write;  // all of them
    std::function<bool(int fd)> sync;                                        // to the device
    std::function<bool(int fd)> close;
    std::function<bool(const std::string& from, const std::string& to)> rename;  // replacing `to`
    std::function<bool(const std::string& folder)> sync_folder;                  // its entries to the device
};

FileWriteSteps default_file_write_steps();

enum class WriteStep { none, open, create, mode, write, sync, close, rename, sync_folder };

struct FileWriteResult {
    WriteStep failed = WriteStep::none;
    std::string temp;  // the temporary file's path (the last one tried when none could be made)
    std::error_code error;

    explicit operator bool() const { return failed == WriteStep::none; }
    // The system's text for the error, e.g. "No space left on device", or
    // "nobody is reading it" for a pipe without a reader; a folder that
    // refused the temporary file is named.
    std::string reason() const;
};

// The text for a write of `target` that failed with `error`, as
// FileWriteResult::reason gives it.
std::string write_failure_reason(const std::error_code& error, const std::filesystem::path& target);

// Replaces `target` with `bytes` through a temporary file in the same folder.
// A path that names one of the process's own descriptors (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N, or a link that leads there) is written through
// that descriptor where it stands, whatever it is open on, so `--trace
// /dev/stdout > file` adds to the file. A target that is a device or a pipe,
// or a link to one (a FIFO), is written in place (`temp` stays empty), and
// only when what was opened is one: a link that turns out to lead to a
// regular file is replaced, never written through, except a link in /dev or
// /proc, which is never replaced (WriteError::system_link). A pipe that
// nobody reads fails at once (WriteError::nobody_reading); one whose reader
// goes away fails with EPIPE where the program ignores SIGPIPE.
FileWriteResult write_file_atomically(const std::filesystem::path& target,
                                      std::span<const std::uint8_t> bytes,
                                      const FileWriteSteps& steps = default_file_write_steps());

// write_file_atomically for callers that only need the reason: an empty
// error code means success.
std::error_code write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// A file written piece by piece over a run (a trace, a recording) by its
// caller: `begin_streamed_file` makes the temporary file as
// write_file_atomically does and hands out its open descriptor (or, for a
// device or a pipe, the target opened in place: `temp` empty).
// The caller writes and closes it, then `end_streamed_file` flushes a file
// that was written and closed whole and moves it over the target, or
// removes it, so that the old target stays whole.
struct StreamedFile {
    int fd = -1;
    FileWriteResult result;  // `temp`, or why nothing could be opened
};
StreamedFile begin_streamed_file(const std::filesystem::path& target,
                                 const FileWriteSteps& steps = default_file_write_steps());
FileWriteResult end_streamed_file(const std::string& temp, const std::filesystem::path& target,
                                  bool written_whole,
                                  const FileWriteSteps& steps = default_file_write_steps());

// An output of a run that could not be moved into place when the run ended.
struct StagedFailure {
    std::filesystem::path target;
    FileWriteResult result;
};

// The files of one run, each written whole under its temporary name as the
// run makes it and moved into place together when the run ends normally
// (`commit`); a run that ends on an error drops them (`discard`, also on
// destruction), so that every file it would have replaced stays byte for
// byte and no temporary file is left. What is written in place (a device, a
// pipe, a descriptor of the process's own) cannot wait and is written at
// once. A second file for the same target replaces the first.
class StagedFiles {
public:
    explicit StagedFiles(const FileWriteSteps& steps = {});
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles();

    // `bytes` for `target`, into a flushed temporary file held for `commit`.
    FileWriteResult write(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);
    // A streamed file (`temp` from begin_streamed_file, written and closed by
    // its caller): flushed and held for `commit`; removed when it was not
    // written whole. An empty `temp` was written in place: nothing to hold.
    FileWriteResult add_streamed(const std::string& temp, const std::filesystem::path& target,
                                 bool written_whole);
    // Moves every held file into place, in the order they came, once each
    // was checked to have a place to go; the ones that could not be moved,
    // each with its reason. When one fails the check, none is moved; when a
    // move fails all the same (the folder changed meanwhile), the ones after
    // it are dropped. `placed`, when given, gets the targets that were moved.
    std::vector<StagedFailure> commit(std::vector<std::filesystem::path>* placed = nullptr);
    void discard();
    // True while a file for `target` waits for `commit`.
    bool holds(const std::filesystem::path& target) const;

private:
    struct Held {
        std::string temp;
        std::filesystem::path target;
    };
    void hold(const std::string& temp, const std::filesystem::path& target);

    FileWriteSteps steps_;
    std::vector<Held> held_;
};

// A run's output: written as write_file_atomically writes it, or, with
// `stage`, held there until the run ends.
FileWriteResult write_output(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                             StagedFiles* stage);
// A run's streamed output: ended as end_streamed_file ends it, or, with
// `stage`, held there until the run ends.
FileWriteResult end_streamed_output(const std::string& temp, const std::filesystem::path& target,
                                    bool written_whole, StagedFiles* stage);

// Adds `text` at the end of the index file `path` (made when missing), in
// place: a line per dumped frame, which a rewrite per line would make cost
// the square of the run. Only a regular file of our own is appended to,
// never one behind a link; a failed append leaves the earlier lines whole.
std::error_code append_to_file(const std::filesystem::path& path, std::string_view text);

// True when `name` is what write_file_atomically names a temporary file of
// the target named `target_name`: that name, ".quorlix-", six letters or
// digits and ".tmp".
bool is_temporary_file_name(std::string_view name, std::string_view target_name);

// Removes the temporary files that a killed writer of `target` left behind,
// the ones named by is_temporary_file_name: regular files and links (the
// link itself, never what it points to). Folders, other names and anything
// else stay.
void remove_stale_temporary_files(const std::filesystem::path& target);

}  // namespace quorlix::prepare
