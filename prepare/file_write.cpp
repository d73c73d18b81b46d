#include "prepare/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "prepare/file_targets.h"
#include "prepare/shown_text.h"

namespace quorlix::prepare {
namespace {

namespace fs = std::filesystem;

#ifndef O_NOFOLLOW
constexpr int O_NOFOLLOW = 0;
#endif
#ifndef O_BINARY
constexpr int O_BINARY = 0;
#endif
#ifndef O_NONBLOCK
constexpr int O_NONBLOCK = 0;
#endif
#ifndef O_CLOEXEC
constexpr int O_CLOEXEC = 0;
#endif
#ifndef O_NOCTTY
constexpr int O_NOCTTY = 0;
#endif

// "TARGET.quorlix-XXXXXX.tmp": the mark makes the name one that only this
// writer makes, so that clearing what a killed write left never takes a
// file of the player's ("quicksave.sav.backup.tmp").
constexpr std::string_view kTempMark = ".quorlix-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kUniqueChars = 6;
constexpr std::string_view kUniqueAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// As many names as mkstemp tries before it gives up.
constexpr int kCreateAttempts = 100;

std::error_code last_error() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

std::string unique_temp_name(const fs::path& target) {
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, kUniqueAlphabet.size() - 1);
    std::string name = target.string() + std::string(kTempMark);
    for (std::size_t i = 0; i < kUniqueChars; ++i) name += kUniqueAlphabet[pick(random)];
    name += kTempSuffix;
    return name;
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
#ifdef _WIN32
        const auto n =
            ::_write(fd, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1U << 30)));
#else
        const auto n = ::write(fd, bytes.data(), bytes.size());
#endif
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

bool is_link_or_file(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && (fs::is_regular_file(status) || fs::is_symlink(status));
}

class WriteErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "file write"; }
    std::string message(int value) const override {
        switch (static_cast<WriteError>(value)) {
            case WriteError::nobody_reading:
                return "nobody is reading it";
            case WriteError::system_link:
                return "it is a link of the system's, which is never replaced";
            case WriteError::folder_not_writable:
                return "Permission denied to make a file in its folder";
        }
        return "unknown write failure";
    }
};

bool is_pipe(const fs::path& path) {
    std::error_code ec;
    return fs::is_fifo(fs::status(path, ec));
}

void close_keeping_errno(const FileWriteSteps& steps, int fd) {
    const int error = errno;
    steps.close(fd);
    errno = error;
}

// Opens a target that looked like a device or a pipe, and keeps it only when
// what was opened is one. -1 with `result` untouched: write through a
// temporary file instead (it was never such a target, or a link to one was
// swapped for a link to a file); -1 with `result` failed: say why.
int open_in_place(const fs::path& target, const FileWriteSteps& steps, FileWriteResult& result) {
#ifndef _WIN32
    if (const std::optional<int> own = own_descriptor(target)) {
        errno = 0;
        const int fd = duplicate_for_writing(*own);
        if (fd < 0) {
            result.failed = WriteStep::open;
            result.error = last_error();
        }
        return fd;
    }
    if (is_system_link(target)) {
        result.failed = WriteStep::open;
        result.error = make_error_code(WriteError::system_link);
        return -1;
    }
#endif
    if (!looks_in_place(target)) return -1;
    errno = 0;
    const int fd = steps.open_in_place(target.string());
    if (fd < 0) {
        result.failed = WriteStep::open;
        result.error =
            errno == ENXIO && is_pipe(target) ? make_error_code(WriteError::nobody_reading) : last_error();
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.failed = WriteStep::open;
        result.error = last_error();
        close_keeping_errno(steps, fd);
        return -1;
    }
    if (S_ISREG(info.st_mode)) {
        steps.close(fd);
        return -1;
    }
#ifndef _WIN32
    // Only the open must not wait for a reader; the writes wait for the pipe
    // to drain like any writer's.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        result.failed = WriteStep::open;
        result.error = last_error();
        close_keeping_errno(steps, fd);
        return -1;
    }
#endif
    return fd;
}

// What the new file keeps of the one it replaces: the permission bits of the
// regular file that `target` is or leads to, so that a file the player made
// private stays private, and the owner and group of a regular file at
// `target` itself, so that a save made under another user (root, through
// sudo) stays the player's. None for a new file.
struct KeptAttributes {
    std::optional<unsigned> permissions;
#ifndef _WIN32
    std::optional<std::pair<uid_t, gid_t>> owner;
#endif
};

KeptAttributes kept_attributes(const fs::path& target) {
    KeptAttributes kept;
    struct stat info {};
    if (::stat(target.string().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return kept;
    kept.permissions = static_cast<unsigned>(info.st_mode) & 0777U;
#ifndef _WIN32
    // A link's target is somebody else's file: the owner is taken only from
    // a file that stands at the name itself.
    struct stat own {};
    if (::lstat(target.string().c_str(), &own) == 0 && S_ISREG(own.st_mode))
        kept.owner = {own.st_uid, own.st_gid};
#endif
    return kept;
}

#ifndef _WIN32
// Gives the new file the old one's owner and group where this process may:
// both as root, the group alone where the user belongs to it, else neither
// (the file is then the writer's, as any new file is).
void keep_owner(int fd, const KeptAttributes& kept) {
    if (!kept.owner) return;
    const auto [uid, gid] = *kept.owner;
    if (uid == ::geteuid() && gid == ::getegid()) return;
    if (::fchown(fd, uid, gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), gid);
}
#endif

// Makes the temporary file through `steps`: a fresh name per attempt while
// the names are taken, with the old target's owner and permission bits
// before any byte is in it. Sets `result` (the name, or the failure).
int create_temp(const fs::path& target, const FileWriteSteps& steps, FileWriteResult& result) {
    const KeptAttributes kept = kept_attributes(target);
    int fd = -1;
    for (int attempt = 0; attempt < kCreateAttempts && fd < 0; ++attempt) {
        result.temp = steps.temp_name(target.string());
        errno = 0;
        fd = steps.create(result.temp);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        result.failed = WriteStep::create;
        // The file itself may well be writable: what refused is its folder.
        result.error = errno == EACCES ? make_error_code(WriteError::folder_not_writable) : last_error();
        return fd;
    }
#ifndef _WIN32
    // The owner first: a change of owner may clear bits that the mode sets.
    keep_owner(fd, kept);
    if (kept.permissions && ::fchmod(fd, static_cast<mode_t>(*kept.permissions)) != 0) {
        result.failed = WriteStep::mode;
        result.error = last_error();
        close_keeping_errno(steps, fd);
        std::error_code ignored;
        fs::remove(result.temp, ignored);
        return -1;
    }
#endif
    return fd;
}

std::string folder_of(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path().string() : std::string(".");
}

// Moves the flushed and closed temporary file over the target and flushes the
// folder, so that after a power cut the target is the old file or the new
// one. A failed rename removes the temporary file; after a failed folder
// flush the new file is in place but may not last.
void move_into_place(const fs::path& target, const FileWriteSteps& steps, FileWriteResult& result) {
    errno = 0;
    if (!steps.rename(result.temp, target.string())) {
        result.failed = WriteStep::rename;
        result.error = last_error();
        std::error_code ignored;
        fs::remove(result.temp, ignored);
        return;
    }
    errno = 0;
    if (!steps.sync_folder(folder_of(target))) {
        result.failed = WriteStep::sync_folder;
        result.error = last_error();
    }
}

// The given steps with the system's own in every empty place.
FileWriteSteps filled(const FileWriteSteps& steps) {
    FileWriteSteps all = default_file_write_steps();
    auto take = [](auto& into, const auto& from) {
        if (from) into = from;
    };
    take(all.temp_name, steps.temp_name);
    take(all.create, steps.create);
    take(all.open_in_place, steps.open_in_place);
    take(all.write, steps.write);
    take(all.sync, steps.sync);
    take(all.close, steps.close);
    take(all.rename, steps.rename);
    take(all.sync_folder, steps.sync_folder);
    return all;
}

// The bytes in a temporary file for `target`, flushed and closed, to be
// moved into place by the caller; or, for a target written in place, in it
// already (`temp` empty). On failure nothing is left behind.
FileWriteResult write_unplaced(const fs::path& target, std::span<const std::uint8_t> bytes,
                               const FileWriteSteps& steps) {
    FileWriteResult result;
    if (const int fd = open_in_place(target, steps, result); fd >= 0) {
        errno = 0;
        if (!steps.write(fd, bytes)) {
            result.failed = WriteStep::write;
            result.error = last_error();
            close_keeping_errno(steps, fd);
        } else if (errno = 0; !steps.close(fd)) {
            result.failed = WriteStep::close;
            result.error = last_error();
        }
        return result;
    }
    if (!result) return result;
    const int fd = create_temp(target, steps, result);
    if (fd < 0) return result;
    auto fail = [&](WriteStep step) {
        result.failed = step;
        result.error = last_error();
        std::error_code ignored;
        fs::remove(result.temp, ignored);
        return result;
    };
    errno = 0;
    if (!steps.write(fd, bytes)) {
        const FileWriteResult failed = fail(WriteStep::write);
        steps.close(fd);
        return failed;
    }
    if (!steps.sync(fd)) {
        const FileWriteResult failed = fail(WriteStep::sync);
        steps.close(fd);
        return failed;
    }
    // A close can still report a write that the system had only buffered.
    if (!steps.close(fd)) return fail(WriteStep::close);
    return result;
}

// A streamed file's temporary file, closed by its caller, flushed to the
// device; removed when it was not written whole or cannot be flushed.
FileWriteResult flush_streamed(const std::string& temp, bool written_whole, const FileWriteSteps& steps) {
    FileWriteResult result;
    result.temp = temp;
    if (temp.empty()) return result;  // written in place
    if (!written_whole) {
        result.failed = WriteStep::write;
        result.error = std::make_error_code(std::errc::io_error);
        std::error_code ignored;
        fs::remove(temp, ignored);
        return result;
    }
    // The caller closed its descriptor; a fresh one reaches the same file.
    errno = 0;
    const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_BINARY | O_CLOEXEC);
    const bool flushed = fd >= 0 && steps.sync(fd);
    if (!flushed) {
        result.failed = WriteStep::sync;
        result.error = last_error();
    }
    if (fd >= 0) close_keeping_errno(steps, fd);
    if (!flushed) {
        std::error_code ignored;
        fs::remove(temp, ignored);
    }
    return result;
}

}  // namespace

std::string write_failure_reason(const std::error_code& error, const fs::path& target) {
    if (error == make_error_code(WriteError::folder_not_writable))
        return "Permission denied to make a file in the folder " + shown_path(folder_of(target));
    return error.message();
}

std::string FileWriteResult::reason() const {
    return write_failure_reason(error, temp);
}

const std::error_category& write_error_category() {
    static const WriteErrorCategory category;  // immutable, as std::generic_category's
    return category;
}

std::error_code make_error_code(WriteError error) {
    return {static_cast<int>(error), write_error_category()};
}

FileWriteSteps default_file_write_steps() {
    FileWriteSteps steps;
    steps.temp_name = [](const std::string& target) { return unique_temp_name(target); };
    steps.create = [](const std::string& path) {
        // O_EXCL refuses any name that is taken, a link included, and
        // O_NOFOLLOW says so again where O_EXCL alone might not.
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_BINARY | O_CLOEXEC, 0666);
    };
    steps.open_in_place = [](const std::string& path) {
        return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_BINARY | O_CLOEXEC);
    };
    steps.write = write_all;
    steps.sync = [](int fd) {
#ifdef _WIN32
        return ::_commit(fd) == 0;
#else
        return ::fsync(fd) == 0;
#endif
    };
    steps.close = [](int fd) { return ::close(fd) == 0; };
    steps.rename = [](const std::string& from, const std::string& to) {
        std::error_code ec;
        fs::rename(from, to, ec);
        if (ec) errno = ec.value();
        return !ec;
    };
    steps.sync_folder = [](const std::string& folder) {
#ifdef _WIN32
        (void)folder;
        return true;  // a rename there is written through
#else
        // A folder that cannot be opened for reading, or a file system that
        // cannot flush one, leaves nothing more to do.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return true;
        const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
        const int error = errno;
        ::close(fd);
        errno = error;
        return flushed;
#endif
    };
    return steps;
}

FileWriteResult write_file_atomically(const fs::path& target, std::span<const std::uint8_t> bytes,
                                      const FileWriteSteps& given) {
    const FileWriteSteps steps = filled(given);
    FileWriteResult result = write_unplaced(target, bytes, steps);
    if (result && !result.temp.empty()) move_into_place(target, steps, result);
    return result;
}

std::error_code write_whole_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    return write_file_atomically(path, bytes).error;
}

StreamedFile begin_streamed_file(const fs::path& target, const FileWriteSteps& given) {
    const FileWriteSteps steps = filled(given);
    StreamedFile file;
    file.fd = open_in_place(target, steps, file.result);
    if (file.fd < 0 && file.result) file.fd = create_temp(target, steps, file.result);
    return file;
}

FileWriteResult end_streamed_file(const std::string& temp, const fs::path& target, bool written_whole,
                                  const FileWriteSteps& given) {
    const FileWriteSteps steps = filled(given);
    FileWriteResult result = flush_streamed(temp, written_whole, steps);
    if (result && !temp.empty()) move_into_place(target, steps, result);
    return result;
}

StagedFiles::StagedFiles(const FileWriteSteps& steps) : steps_(filled(steps)) {}

StagedFiles::~StagedFiles() {
    discard();
}

FileWriteResult StagedFiles::write(const fs::path& target, std::span<const std::uint8_t> bytes) {
    FileWriteResult result = write_unplaced(target, bytes, steps_);
    if (result && !result.temp.empty()) hold(result.temp, target);
    return result;
}

FileWriteResult StagedFiles::add_streamed(const std::string& temp, const fs::path& target,
                                          bool written_whole) {
    FileWriteResult result = flush_streamed(temp, written_whole, steps_);
    if (result && !temp.empty()) hold(temp, target);
    return result;
}

void StagedFiles::hold(const std::string& temp, const fs::path& target) {
    for (Held& held : held_) {
        if (held.target != target) continue;
        // The same output written again in the run (the next level's trace):
        // only the last one is kept.
        std::error_code ignored;
        fs::remove(held.temp, ignored);
        held.temp = temp;
        return;
    }
    held_.push_back({temp, target});
}

std::vector<StagedFailure> StagedFiles::commit(std::vector<fs::path>* placed) {
    // A run's outputs belong together: the last level's trace beside another
    // run's recording would mislead whoever compares them.
    std::vector<StagedFailure> failures;
    for (const Held& held : held_) {
        FileWriteResult result;
        result.temp = held.temp;
        result.failed = WriteStep::rename;
        result.error = output_target_error(held.target);
        struct stat info {};
        if (!result.error && ::lstat(held.temp.c_str(), &info) != 0) result.error = last_error();
        if (result.error) failures.push_back({held.target, std::move(result)});
    }
    if (!failures.empty()) {
        discard();
        return failures;
    }
    std::size_t moved = 0;
    for (; moved < held_.size(); ++moved) {
        FileWriteResult result;
        result.temp = held_[moved].temp;
        move_into_place(held_[moved].target, steps_, result);
        // A folder flush that failed still left the file in place.
        const bool renamed = result.failed != WriteStep::rename;
        if (renamed && placed != nullptr) placed->push_back(held_[moved].target);
        if (!result) failures.push_back({held_[moved].target, std::move(result)});
        if (!renamed) {
            ++moved;
            break;
        }
    }
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(moved));
    discard();
    return failures;
}

bool StagedFiles::holds(const fs::path& target) const {
    return std::any_of(held_.begin(), held_.end(), [&](const Held& held) { return held.target == target; });
}

void StagedFiles::discard() {
    for (const Held& held : held_) {
        std::error_code ignored;
        fs::remove(held.temp, ignored);
    }
    held_.clear();
}

FileWriteResult write_output(const fs::path& target, std::span<const std::uint8_t> bytes,
                             StagedFiles* stage) {
    return stage != nullptr ? stage->write(target, bytes) : write_file_atomically(target, bytes);
}

FileWriteResult end_streamed_output(const std::string& temp, const fs::path& target, bool written_whole,
                                    StagedFiles* stage) {
    return stage != nullptr ? stage->add_streamed(temp, target, written_whole)
                            : end_streamed_file(temp, target, written_whole);
}

std::error_code append_to_file(const fs::path& path, std::string_view text) {
    // In place by design (an append-only index); O_NOFOLLOW refuses a link.
    const int fd =
        ::open(path.string().c_str(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_BINARY | O_CLOEXEC, 0666);
    if (fd < 0) return last_error();
    std::error_code error;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = last_error();
    } else if (!S_ISREG(info.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
    } else if (!write_all(fd, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
        error = last_error();
    }
    if (::close(fd) != 0 && !error) error = last_error();
    return error;
}

bool is_temporary_file_name(std::string_view name, std::string_view target_name) {
    if (name.size() != target_name.size() + kTempMark.size() + kUniqueChars + kTempSuffix.size())
        return false;
    if (!name.starts_with(target_name) || !name.ends_with(kTempSuffix)) return false;
    if (name.substr(target_name.size(), kTempMark.size()) != kTempMark) return false;
    const std::string_view unique = name.substr(target_name.size() + kTempMark.size(), kUniqueChars);
    return unique.find_first_not_of(kUniqueAlphabet) == std::string_view::npos;
}

void remove_stale_temporary_files(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string target_name = target.filename().string();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_temporary_file_name(name, target_name)) continue;
        if (!is_link_or_file(it->path())) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

}  // namespace quorlix::prepare
