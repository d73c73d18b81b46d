// The devices a test writes to or plants links at, kept off the machine's
// own /dev. Tests run as root in CI, where a fault that followed a link or
// replaced a file would take the machine's /dev/full with it: as root a test
// gets a node of its own with the same numbers in its own folder. An
// ordinary user cannot change /dev and gets the system's entry.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace quorlix::test {

enum class Device { null, zero, full };

// The node for `device`, named "null", "zero" or "full" in `dir` and made
// there when root; the system's /dev entry otherwise. Empty when there is
// none to be had (root may not make one, or `dir` takes no devices): the
// test then skips.
std::filesystem::path device_node(const std::filesystem::path& dir, Device device);

// The system's null device opened with `flags` for a child's standard
// streams: never created, and -1 when what stands there is not that device.
// Only system calls: safe between fork and exec.
int open_system_null(int flags);

// Runs `body` as an ordinary user: in place when the test is one, else in a
// child that has given up root for good (user and group 65534), so that what
// `body` does in /dev reaches no further than any user's could. Returns what
// `body` returns, empty when all went well, or why the child failed.
std::string as_ordinary_user(const std::function<std::string()>& body);

}  // namespace quorlix::test
