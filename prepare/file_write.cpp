#include "prepare/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <random>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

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
    std::string name = target.string() + ".";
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
        }
        return "unknown write failure";
    }
};

// A device or a pipe (/dev/stdout, a FIFO) takes the bytes where it is:
// renaming over it would replace the device node itself. A link counts only
// when it leads to a character device or a pipe; a link to a file or to
// nothing is replaced like a file. This is a first look only: the link may
// change before the open.
bool looks_in_place(const fs::path& path) {
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(path, ec);
    if (ec || !fs::exists(own)) return false;
    if (fs::is_symlink(own)) {
        const fs::file_status end = fs::status(path, ec);
        return !ec && (fs::is_character_file(end) || fs::is_fifo(end));
    }
    return !fs::is_regular_file(own) && !fs::is_directory(own);
}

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

// The permission bits of the regular file that `target` is or leads to, so
// that a file the player made private stays private; none for a new file.
std::optional<unsigned> kept_permissions(const fs::path& target) {
    struct stat info {};
    if (::stat(target.string().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<unsigned>(info.st_mode) & 0777U;
}

// Makes the temporary file through `steps`: a fresh name per attempt while
// the names are taken, with the old target's permission bits before any byte
// is in it. Sets `result` (the name, or the failure).
int create_temp(const fs::path& target, const FileWriteSteps& steps, FileWriteResult& result) {
    const std::optional<unsigned> permissions = kept_permissions(target);
    int fd = -1;
    for (int attempt = 0; attempt < kCreateAttempts && fd < 0; ++attempt) {
        result.temp = steps.temp_name(target.string());
        errno = 0;
        fd = steps.create(result.temp);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        result.failed = WriteStep::create;
        result.error = last_error();
        return fd;
    }
#ifndef _WIN32
    if (permissions && ::fchmod(fd, static_cast<mode_t>(*permissions)) != 0) {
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

}  // namespace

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
    move_into_place(target, steps, result);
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
        return result;
    }
    move_into_place(target, steps, result);
    return result;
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
    if (name.size() != target_name.size() + 1 + kUniqueChars + kTempSuffix.size()) return false;
    if (!name.starts_with(target_name) || !name.ends_with(kTempSuffix)) return false;
    if (name[target_name.size()] != '.') return false;
    const std::string_view unique = name.substr(target_name.size() + 1, kUniqueChars);
    return unique.find_first_not_of(kUniqueAlphabet) == std::string_view::npos;
}

void remove_stale_temporary_files(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string target_name = target.filename().string();
    const std::string fixed_name = target_name + std::string(kTempSuffix);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name != fixed_name && !is_temporary_file_name(name, target_name)) continue;
        if (!is_link_or_file(it->path())) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

}  // namespace quorlix::prepare
