/*
 * Runs an outside folder-picking program as a child process and turns the first line it prints
 * into a path. choose_folder walks the command table, hands each entry to run_command, which
 * spawns the child, drains its pipe and reaps it, and passes the first run that started to
 * chooser_answer. folder_chooser_installed walks the same table but starts nothing: it looks for
 * each program name on the PATH through program_on_path.
 */
#include "app/folder_chooser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

extern char** environ;

namespace quorlix::app {

namespace {

constexpr std::size_t kLineLimit = 4095;
constexpr const char* kChooserTitle = "Select your Tuskarion game folder";

// Both ends close on exec, so a chooser never keeps another's pipe open.
class Pipe {
public:
    Pipe() { ok_ = pipe2(fds_, O_CLOEXEC) == 0; }
    ~Pipe() {
        close_read();
        close_write();
    }
    // A copy would close the same two descriptors a second time, perhaps after the numbers had
    // been reused.
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool ok() const { return ok_; }
    int read_end() const { return fds_[0]; }
    int write_end() const { return fds_[1]; }
    void close_read() { close_fd(fds_[0]); }
    void close_write() { close_fd(fds_[1]); }

private:
    // Leaves -1 behind, so the destructor skips an end that was already closed by hand.
    static void close_fd(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    int fds_[2] = {-1, -1};
    bool ok_ = false;
};

// Reads until the end of the output (so the child never blocks on a full
// pipe) and keeps the first line, cut as a 4096-byte fgets buffer would.
std::string read_first_line(int fd) {
    std::string line;
    bool line_done = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // Once the line is complete the loop body is skipped, but the outer loop goes on reading
        // and drops the rest.
        for (ssize_t i = 0; i < got && !line_done; ++i) {
            line.push_back(buffer[i]);
            line_done = buffer[i] == '\n' || line.size() == kLineLimit;
        }
    }
    return line;
}

}  // namespace

CommandOutput run_command(std::span<const std::string> argv) {
    CommandOutput output;
    if (argv.empty()) return output;
    Pipe out;
    if (!out.ok()) return output;

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return output;
    // The duplicate made by dup2 does not inherit close-on-exec, so the child keeps its standard
    // output while both original pipe ends close.
    posix_spawn_file_actions_adddup2(&actions, out.write_end(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args;
    // The spawn wants writable char pointers, so the arguments are copied first. All copies exist
    // before a pointer is taken, and the vector does not grow afterwards, so the pointers stay
    // valid.
    std::vector<std::string> copies(argv.begin(), argv.end());
    for (std::string& arg : copies) args.push_back(arg.data());
    args.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end before reading; while it is open, read would never
    // report the end of the output.
    out.close_write();
    if (spawned != 0) return output;

    output.started = true;
    output.line = read_first_line(out.read_end());
    int wstatus = 0;
    // Waiting comes after the pipe is drained, since a child stuck on a full pipe would not exit.
    // A signal only restarts the wait; on another error the status stays -1, which chooser_answer
    // takes as a failure.
    while (waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR) return output;
    }
    if (WIFEXITED(wstatus)) output.status = WEXITSTATUS(wstatus);
    return output;
}

std::optional<std::string> chooser_answer(const CommandOutput& output) {
    if (!output.started || output.status != 0) return std::nullopt;
    std::string line = output.line;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty()) return std::nullopt;
    return line;
}

const std::vector<std::vector<std::string>>& folder_chooser_commands() {
    static const std::vector<std::vector<std::string>> commands = {
        {"zenity", "--file-selection", "--directory", std::string("--title=") + kChooserTitle},
        {"kdialog", "--title", kChooserTitle, "--getexistingdirectory"},
    };
    return commands;
}

bool program_on_path(const std::string& name, std::string_view path_list) {
    if (name.empty() || name.find('/') != std::string::npos) return false;
    for (;;) {
        const std::size_t colon = path_list.find(':');
        // An empty entry is the current folder, as for the spawn's own look-up.
        std::string_view dir = path_list.substr(0, colon);
        if (dir.empty()) dir = ".";
        std::string candidate(dir);
        candidate += '/';
        candidate += name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string_view::npos) return false;
        // With "/a:/b" the first pass tries /a, this leaves "/b", and the next pass finds no colon
        // and is the last.
        path_list.remove_prefix(colon + 1);
    }
}

bool folder_chooser_installed() {
    // The PATH the chooser would be started with: this process's own.
    // Without one, the spawn looks where the C library's default list points.
    std::string_view path_list = "/bin:/usr/bin";
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "PATH=", 5) == 0) path_list = *entry + 5;
    }
    for (const std::vector<std::string>& command : folder_chooser_commands()) {
        if (program_on_path(command.front(), path_list)) return true;
    }
    return false;
}

ChosenFolder choose_folder() {
    for (const std::vector<std::string>& command : folder_chooser_commands()) {
        const CommandOutput output = run_command(command);
        // A cancelled chooser still counts as found, so the player is not asked again by the next
        // program.
        if (output.started) return {true, chooser_answer(output)};
    }
    return {};
}

}  // namespace quorlix::app
