// What a path that the program was asked to write stands for: one of the
// descriptors the program was started with (/dev/stdout, /dev/fd/N), a
// device or a pipe written where it stands, a link of the system's that is
// never replaced, or a file that the atomic writer replaces. The writer
// follows these answers; a run asks them before it plays, so that an output
// that could never be written is refused before anything is touched.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

namespace quorlix::prepare {

// Notes which descriptors the program was started with, then opens the
// null device on each of 0, 1 and 2 that was closed, so that no library
// takes a standard stream's number and receives what was meant for the
// stream. Called first thing in main. Without it (a test driving the code in
// its own process) every open descriptor counts as given.
void adopt_start_descriptors();

// N when `path` names one of the process's own descriptors: /dev/stdout,
// /dev/fd/N, /proc/self/fd/N, or a chain of links that leads to one.
std::optional<int> own_descriptor(const std::filesystem::path& path);

// A descriptor of our own for writing into the process's descriptor `n`
// where it stands (sharing its position, as a shell's redirection expects);
// -1 with errno EBADF when `n` is not open for writing or is not one the
// program was started with.
int duplicate_for_writing(int n);

// A link in /dev or /proc belongs to the system (/dev/stdout,
// /proc/self/fd/N, /dev/disk/...): whatever it leads to, it is never
// replaced by a file.
bool is_system_link(const std::filesystem::path& target);

// A device or a pipe, or a link that leads to a character device or a pipe:
// written where it stands, never replaced. A first look only: the link may
// change before the open.
bool looks_in_place(const std::filesystem::path& path);

// Why `target` can never take a file, or nothing: a descriptor the program
// was not started with or that is not open for writing (EBADF), a link of
// the system's, a folder (EISDIR), a folder that does not exist (ENOENT) or
// is not a folder (ENOTDIR), or one where no file can be made
// (WriteError::folder_not_writable, or EROFS).
std::error_code output_target_error(const std::filesystem::path& target);

// One output of a run and the option that named it, for messages.
struct NamedOutput {
    std::string option;  // "--trace", "QUORLIX_DRAW_LOG", ...
    std::filesystem::path path;
};

// The first two of `outputs` (by index) that would end in the same file: the
// same name, or the same file through links, or a stream written in place
// and a file that replaces what that stream writes into. Two outputs into
// one stream (both /dev/stdout) share nothing: each line goes out whole.
std::optional<std::pair<std::size_t, std::size_t>> outputs_sharing_a_file(
    std::span<const NamedOutput> outputs);

}  // namespace quorlix::prepare
