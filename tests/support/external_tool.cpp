/*
 * Runs shell commands for tests through the system shell and builds quoted arguments for them; the
 * tool lookup is itself such a command, with exit status 0 meaning found.
 */
#include "tests/support/external_tool.h"

#include <sys/wait.h>

#include <cstdlib>

namespace quorlix::test {

bool have_tool(const std::string& name) {
    return run_shell("command -v " + name + " >/dev/null 2>&1") == 0;
}

int run_shell(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string shell_quote(const std::filesystem::path& path) {
    std::string out = "'";
    for (char c : path.string()) {
        // Closes the quotes, adds an escaped quote and reopens them, so a'b becomes 'a'\''b'.
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

}  // namespace quorlix::test
