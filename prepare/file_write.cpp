#include "prepare/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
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

// A device or a pipe (/dev/stdout, a FIFO) takes the bytes where it is:
// renaming over it would replace the device node itself. A link counts only
// when it leads to a character device or a pipe; a link to a file or to
// nothing is replaced like a file.
bool writes_in_place(const fs::path& path) {
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(path, ec);
    if (ec || !fs::exists(own)) return false;
    if (fs::is_symlink(own)) {
        const fs::file_status end = fs::status(path, ec);
        return !ec && (fs::is_character_file(end) || fs::is_fifo(end));
    }
    return !fs::is_regular_file(own) && !fs::is_directory(own);
}
// Opens an existing device or pipe for writing in place.
int open_in_place(const fs::path& path) {
    return ::open(path.string().c_str(), O_WRONLY | O_BINARY | O_CLOEXEC);
}

// Writes everything to a device or pipe and closes it, each step checked.
std::error_code write_in_place(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = open_in_place(path);
    if (fd < 0) return last_error();
    std::error_code error;
    if (!write_all(fd, bytes)) error = last_error();
    if (::close(fd) != 0 && !error) error = last_error();
    return error;
}

// Makes the temporary file through `steps`: a fresh name per attempt while
// the names are taken. Sets `result` (the name, or the failure).
int create_temp(const fs::path& target, const FileWriteSteps& steps, FileWriteResult& result) {
    int fd = -1;
    for (int attempt = 0; attempt < kCreateAttempts && fd < 0; ++attempt) {
        result.temp = steps.temp_name ? steps.temp_name(target.string()) : unique_temp_name(target);
        errno = 0;
        fd = steps.create(result.temp);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        result.failed = WriteStep::create;
        result.error = last_error();
    }
    return fd;
}

}  // namespace

FileWriteSteps default_file_write_steps() {
    FileWriteSteps steps;
    steps.temp_name = [](const std::string& target) { return unique_temp_name(target); };
    steps.create = [](const std::string& path) {
        // O_EXCL refuses any name that is taken, a link included, and
        // O_NOFOLLOW says so again where O_EXCL alone might not.
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_BINARY | O_CLOEXEC, 0666);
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
    return steps;
}

FileWriteResult write_file_atomically(const fs::path& target, std::span<const std::uint8_t> bytes, Sync sync,
                                      const FileWriteSteps& steps) {
    FileWriteResult result;
    if (writes_in_place(target)) {
        result.error = write_in_place(target, bytes);
        if (result.error) result.failed = WriteStep::write;
        return result;
    }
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
    if (sync == Sync::yes && !steps.sync(fd)) {
        const FileWriteResult failed = fail(WriteStep::sync);
        steps.close(fd);
        return failed;
    }
    // A close can still report a write that the system had only buffered.
    if (!steps.close(fd)) return fail(WriteStep::close);
    if (!steps.rename(result.temp, target.string())) return fail(WriteStep::rename);
    return result;
}

std::error_code write_whole_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
    return write_file_atomically(path, bytes).error;
}

StreamedFile begin_streamed_file(const fs::path& target, const FileWriteSteps& steps) {
    StreamedFile file;
    if (!writes_in_place(target)) {
        file.fd = create_temp(target, steps, file.result);
        return file;
    }
    file.fd = open_in_place(target);
    if (file.fd < 0) {
        file.result.failed = WriteStep::create;
        file.result.error = last_error();
    }
    return file;
}

FileWriteResult end_streamed_file(const std::string& temp, const fs::path& target, bool written_whole,
                                  const FileWriteSteps& steps) {
    FileWriteResult result;
    result.temp = temp;
    if (temp.empty()) return result;  // written in place
    if (written_whole) {
        errno = 0;
        if (steps.rename(temp, target.string())) return result;
        result.failed = WriteStep::rename;
        result.error = last_error();
    } else {
        result.failed = WriteStep::write;
        result.error = std::make_error_code(std::errc::io_error);
    }
    std::error_code ignored;
    fs::remove(temp, ignored);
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
