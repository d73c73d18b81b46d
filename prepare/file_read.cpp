#include "prepare/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quorlix::prepare {
namespace {

#ifndef O_NONBLOCK
constexpr int O_NONBLOCK = 0;
#endif
#ifndef O_BINARY
constexpr int O_BINARY = 0;
#endif
#ifndef O_CLOEXEC
constexpr int O_CLOEXEC = 0;
#endif

constexpr std::size_t kBlock = 65536;

std::error_code last_error() {
    return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string FileReadResult::reason() const {
    switch (failed) {
        case ReadFailure::none:
            return {};
        case ReadFailure::not_regular:
            return error ? error.message() : "not a regular file";
        case ReadFailure::too_large:
            return "larger than " + std::to_string(max_bytes) + " bytes";
        case ReadFailure::open:
        case ReadFailure::read:
            break;
    }
    return error.message();
}

FileReadResult read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    FileReadResult result;
    result.max_bytes = max_bytes;
    auto fail = [&result](ReadFailure why, std::error_code error = {}) {
        result.bytes.clear();
        result.bytes.shrink_to_fit();
        result.failed = why;
        result.error = error;
        return std::move(result);
    };
    // Non-blocking, so that opening a FIFO without a writer returns at once;
    // a regular file reads the same either way.
    const Fd file{::open(path.string().c_str(), O_RDONLY | O_NONBLOCK | O_BINARY | O_CLOEXEC)};
    if (file.fd < 0) return fail(ReadFailure::open, last_error());
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return fail(ReadFailure::read, last_error());
    if (S_ISDIR(info.st_mode))
        return fail(ReadFailure::not_regular, std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(info.st_mode)) return fail(ReadFailure::not_regular);
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > max_bytes)
        return fail(ReadFailure::too_large);
    result.bytes.reserve(static_cast<std::size_t>(info.st_size));
    // The stated size can be wrong (it grows while reading; a kernel file
    // states 0 and has more): the limit holds for what is read. No read asks
    // for more than one byte past it, so an endless file costs limit + 1 bytes.
    std::uint8_t block[kBlock];
    for (;;) {
        const std::uint64_t room = max_bytes - result.bytes.size();
        const std::size_t want = room < kBlock ? static_cast<std::size_t>(room) + 1 : kBlock;
        const auto n = ::read(file.fd, block, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(ReadFailure::read, last_error());
        if (n == 0) break;
        if (static_cast<std::uint64_t>(n) > room) return fail(ReadFailure::too_large);
        result.bytes.insert(result.bytes.end(), block, block + n);
    }
    return result;
}

}  // namespace quorlix::prepare
