#include "prepare/file_targets.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <dirent.h>
#include <unistd.h>
#endif

#include "prepare/file_write.h"

namespace quorlix::prepare {
namespace {

namespace fs = std::filesystem;

std::error_code errno_code(int error) {
    return {error != 0 ? error : EIO, std::generic_category()};
}

fs::path folder_of(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

#ifndef _WIN32
// Enough for any chain of links a path may take (the kernel's own limit).
constexpr int kMaxLinkHops = 40;
// Where /proc cannot be listed, the descriptors looked at one by one.
constexpr int kMaxListedDescriptor = 1024;

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

std::optional<FileId> descriptor_id(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

std::optional<FileId> path_id(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

// The descriptors the program was started with, and what each was open on.
// The process has one set of descriptors, so this record is the process's
// too: noted once by main before anything else runs, read by every write.
struct StartDescriptors {
    bool noted = false;
    std::vector<std::pair<int, FileId>> open;
};

StartDescriptors& start_descriptors() {
    static StartDescriptors descriptors;
    return descriptors;
}

void note_descriptor(StartDescriptors& into, int fd) {
    if (const std::optional<FileId> id = descriptor_id(fd)) into.open.emplace_back(fd, *id);
}

// True when `n` is one the program was started with and still open on the
// same file: a number that was free at start belongs to whatever library
// opened it since (a netlink socket, an audio device), never to the caller.
bool given_at_start(int n) {
    const StartDescriptors& start = start_descriptors();
    if (!start.noted) return true;
    const std::optional<FileId> now = descriptor_id(n);
    if (!now) return false;
    for (const auto& [fd, id] : start.open) {
        if (fd == n) return id == *now;
    }
    return false;
}

// True when `n` is open for writing and one the program was started with.
bool writable_start_descriptor(int n) {
    const int flags = ::fcntl(n, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && given_at_start(n);
}

// N when `folder`/`name` is "/proc/PID/fd/N" or "/proc/PID/task/TID/fd/N"
// with this process's PID.
std::optional<int> descriptor_number(const fs::path& folder, const std::string& name) {
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::string self = "/proc/" + std::to_string(::getpid());
    const std::string at = folder.string();
    bool own = at == self + "/fd";
    if (!own && at.starts_with(self + "/task/") && at.ends_with("/fd")) {
        const std::string_view task =
            std::string_view(at).substr(self.size() + 6, at.size() - self.size() - 6 - 3);
        own = !task.empty() && task.find_first_not_of("0123456789") == std::string_view::npos;
    }
    if (!own) return std::nullopt;
    return std::stoi(name);
}
#endif

// What two outputs are compared by: a stream written in place by the file it
// writes into, a file that is replaced by its name (the folder resolved) and
// by the file that name reaches now, if any.
struct OutputId {
    bool stream = false;
    std::string name;
#ifndef _WIN32
    std::optional<FileId> file;
#endif
};

OutputId output_id(const fs::path& path) {
    OutputId id;
#ifndef _WIN32
    if (const std::optional<int> n = own_descriptor(path)) {
        id.stream = true;
        id.file = descriptor_id(*n);
        return id;
    }
    if (looks_in_place(path)) {
        id.stream = true;
        id.file = path_id(path);
        return id;
    }
    id.file = path_id(path);
#endif
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(fs::absolute(folder_of(path), ec), ec);
    id.name = (ec ? fs::absolute(path, ec) : folder / path.filename()).lexically_normal().string();
    return id;
}

bool share_a_file(const OutputId& a, const OutputId& b) {
    if (a.stream && b.stream) return false;
    if (!a.stream && !b.stream && a.name == b.name) return true;
#ifndef _WIN32
    return a.file && b.file && *a.file == *b.file;
#else
    return false;
#endif
}

}  // namespace

void adopt_start_descriptors() {
#ifndef _WIN32
    StartDescriptors& start = start_descriptors();
    start.open.clear();
    if (DIR* listing = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(listing);
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
            const int fd = std::stoi(std::string(name));
            if (fd != own) note_descriptor(start, fd);
        }
        ::closedir(listing);
    } else {
        for (int fd = 0; fd < kMaxListedDescriptor; ++fd) note_descriptor(start, fd);
    }
    start.noted = true;
    for (int n = STDIN_FILENO; n <= STDERR_FILENO; ++n) {
        if (::fcntl(n, F_GETFD) >= 0) continue;
        const int fd = ::open("/dev/null", O_RDWR | O_NOCTTY);
        if (fd >= 0 && fd != n) {
            ::dup2(fd, n);
            ::close(fd);
        }
    }
#endif
}

std::optional<int> own_descriptor(const fs::path& path) {
#ifndef _WIN32
    fs::path at = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code ec;
        // The folders resolved, the last name not: it is the link to follow.
        const fs::path folder = fs::canonical(at.has_parent_path() ? at.parent_path() : fs::path("."), ec);
        if (ec) return std::nullopt;
        const std::string name = at.filename().string();
        if (const std::optional<int> n = descriptor_number(folder, name)) return n;
        const fs::path whole = folder / name;
        if (name.empty() || !fs::is_symlink(fs::symlink_status(whole, ec))) return std::nullopt;
        const fs::path next = fs::read_symlink(whole, ec);
        if (ec) return std::nullopt;
        at = next.is_absolute() ? next : folder / next;
    }
#else
    (void)path;
#endif
    return std::nullopt;
}

int duplicate_for_writing(int n) {
#ifndef _WIN32
    if (!writable_start_descriptor(n)) {
        errno = EBADF;
        return -1;
    }
    // What the program printed before stays before what is written now.
    if (n == STDOUT_FILENO) std::fflush(stdout);
    return ::fcntl(n, F_DUPFD_CLOEXEC, 0);
#else
    (void)n;
    errno = EBADF;
    return -1;
#endif
}

bool is_system_link(const fs::path& target) {
#ifndef _WIN32
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(target, ec))) return false;
    const std::string folder = fs::canonical(folder_of(target), ec).string();
    if (ec) return false;
    for (const std::string_view root : {"/dev", "/proc"}) {
        if (folder == root || (folder.starts_with(root) && folder[root.size()] == '/')) return true;
    }
#else
    (void)target;
#endif
    return false;
}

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

std::error_code output_target_error(const fs::path& target) {
#ifndef _WIN32
    if (const std::optional<int> n = own_descriptor(target))
        return writable_start_descriptor(*n) ? std::error_code()
                                             : std::make_error_code(std::errc::bad_file_descriptor);
#endif
    if (is_system_link(target)) return make_error_code(WriteError::system_link);
    if (looks_in_place(target)) return {};
    std::error_code ec;
    if (fs::is_directory(fs::status(target, ec))) return std::make_error_code(std::errc::is_a_directory);
#ifndef _WIN32
    const fs::path folder = folder_of(target);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return errno_code(errno);
    if (!S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::not_a_directory);
    // The temporary file is made in the folder, so the folder must take new
    // names whatever the file itself allows.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return errno == EACCES || errno == EPERM ? make_error_code(WriteError::folder_not_writable)
                                                 : errno_code(errno);
    }
#endif
    return {};
}

std::optional<std::pair<std::size_t, std::size_t>> outputs_sharing_a_file(
    std::span<const NamedOutput> outputs) {
    std::vector<OutputId> ids;
    ids.reserve(outputs.size());
    for (const NamedOutput& output : outputs) ids.push_back(output_id(output.path));
    for (std::size_t b = 1; b < ids.size(); ++b) {
        for (std::size_t a = 0; a < b; ++a) {
            if (share_a_file(ids[a], ids[b])) return std::pair{a, b};
        }
    }
    return std::nullopt;
}

}  // namespace quorlix::prepare
