/*
 * Supplies device nodes to tests and runs code without root rights, with the effective user id
 * choosing the way: root makes a node or forks a child, another user takes the system's entry or
 * runs the code in place. A node is handed out only after its type and numbers have matched, so an
 * ordinary file under a device's name is not taken for one. The child's answer comes back as text
 * through a pipe.
 */
#include "tests/support/device_node.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace quorlix::test {

namespace {

constexpr unsigned kNobody = 65534;

struct DeviceName {
    const char* name;
    unsigned minor;  // of the memory devices, major 1
};

DeviceName name_of(Device device) {
    switch (device) {
        case Device::null:
            return {"null", 3};
        case Device::zero:
            return {"zero", 5};
        case Device::full:
            return {"full", 7};
    }
    return {"null", 3};
}

bool is_device(const struct stat& info, unsigned minor) {
    return S_ISCHR(info.st_mode) && info.st_rdev == makedev(1, minor);
}

}  // namespace

std::filesystem::path device_node(const std::filesystem::path& dir, Device device) {
    const DeviceName wanted = name_of(device);
    if (::geteuid() != 0) {
        const std::filesystem::path system = std::filesystem::path("/dev") / wanted.name;
        struct stat info {};
        return ::stat(system.c_str(), &info) == 0 && is_device(info, wanted.minor) ? system
                                                                                   : std::filesystem::path();
    }
    const std::filesystem::path node = dir / wanted.name;
    // A node left by an earlier call is accepted at this point; the fstat below decides whether it
    // is the wanted device.
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, wanted.minor)) != 0 && errno != EEXIST) return {};
    // umask took its bits: every user of the node may write, as with /dev's.
    if (::chmod(node.c_str(), 0666) != 0) return {};
    // A folder mounted without devices keeps the node but refuses to open it.
    const int fd = ::open(node.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    // Asks about the open descriptor, not the path, so the answer is for the very thing that was
    // opened.
    const bool ok = ::fstat(fd, &info) == 0 && is_device(info, wanted.minor);
    ::close(fd);
    return ok ? node : std::filesystem::path();
}

int open_system_null(int flags) {
    // With the creating and truncating flags masked out, a missing entry makes open fail, and
    // O_NOFOLLOW does the same for a link.
    const int fd = ::open("/dev/null", (flags & ~(O_CREAT | O_TRUNC)) | O_NOFOLLOW);
    struct stat info {};
    if (fd < 0 || (::fstat(fd, &info) == 0 && is_device(info, 3))) return fd;
    ::close(fd);
    return -1;
}

std::string as_ordinary_user(const std::function<std::string()>& body) {
    if (::geteuid() != 0) return body();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return "no pipe to the ordinary user's child";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string said = "the child could not give up root";
        // The groups must go before the user id: once setuid has given up root, the other two
        // calls would be refused.
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
            ::geteuid() == kNobody) {
            said = body();
        }
        // write may take only part of the text, so the loop goes on from what was taken.
        for (std::size_t at = 0; at < said.size();) {
            const ssize_t n = ::write(fds[1], said.data() + at, said.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent's write end is closed by now; left open, it would keep the read loop below from
    // ever seeing the end of the data.
    if (child < 0) {
        ::close(fds[0]);
        return "no child for the ordinary user";
    }
    std::string said;
    char buffer[4096];
    // Reading comes before waiting: a child whose answer overfills the pipe would block in write
    // while the parent waited for it.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    // An abnormal end adds text even to an empty answer, so a crash in the child cannot pass for
    // success.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        said += "\nthe ordinary user's child did not end normally";
    return said;
}

}  // namespace quorlix::test
