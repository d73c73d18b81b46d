// Helpers of the start-up tests: scoped environment changes, a private
// configuration home, and running the built program as a player would.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "presentation/base/dev_switches.h"
#include "tests/support/device_node.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace quorlix::test {

// The user's places as start-up would read them now.
inline presentation::HostPlaces host_places() {
    return presentation::read_dev_switches().host;
}

// play.json lives under a fresh XDG_CONFIG_HOME for the object's lifetime.
class ConfigHome {
public:
    ConfigHome() : xdg_("XDG_CONFIG_HOME", dir_.path().string()) {}
    std::filesystem::path file() const { return dir_.path() / "quorlix" / "play.json"; }
    std::filesystem::path root() const { return dir_.path(); }

private:
    TempDir dir_;
    ScopedEnv xdg_;
};

inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_text(const std::filesystem::path& file, const std::string& text) {
    write_file(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// The ways a player's play.json can stand there and not be read whole, each
// planted at `file` (whose folder exists): a pipe, a file over the 1 MiB
// limit, one without permission (which root reads all the same), and two
// typos that stop the reader with settings after them. `plant` returns the
// bytes the file holds, to be found unchanged (none for the pipe).
struct UnreadableConfig {
    const char* name;
    std::function<std::string(const std::filesystem::path& file)> plant;
    std::string refusal;  // as the refusal to save over it says, between the parentheses
    bool root_reads = false;
    std::string stopped_at = {};  // where start-up says reading stopped, for the typos
};

inline std::vector<UnreadableConfig> unreadable_configs() {
    const std::string kept = "{\"music_volume\": 40}";
    const auto planted = [](std::string text) {
        return [text](const std::filesystem::path& file) {
            write_text(file, text);
            return text;
        };
    };
    const auto cannot_read = [](const std::string& why) {
        return "the file could not be read: " + why + " \xE2\x80\x94 fix or remove it";
    };
    const auto not_json = [](const std::string& where) {
        return "the file is not valid JSON at " + where + " \xE2\x80\x94 fix or remove it";
    };
    return {
        {"a pipe",
         [](const auto& file) {
             EXPECT_EQ(::mkfifo(file.c_str(), 0644), 0);
             return std::string();
         },
         cannot_read("not a regular file")},
        {"over 1 MiB",
         [kept](const auto& file) {
             write_text(file, kept);
             std::filesystem::resize_file(file, (std::uintmax_t{1} << 20) + 1);
             return kept + std::string((std::size_t{1} << 20) + 1 - kept.size(), '\0');
         },
         cannot_read("over 1 MiB")},
        {"no permission",
         [kept](const auto& file) {
             write_text(file, kept);
             EXPECT_EQ(::chmod(file.c_str(), 0), 0);
             return kept;
         },
         cannot_read("Permission denied"), true},
        {"a doubled comma",
         planted("{\"autofire\": \"medium\", \"music_volume\": 40,, \"key_left\": \"a\", \"hd_profile\": "
                 "\"xbrz\"}"),
         not_json("line 1, column 43"), false, "line 1, column 43"},
        {"an unquoted key", planted("{\"autofire\": \"medium\", key_left: \"a\", \"hd_profile\": \"xbrz\"}"),
         not_json("line 1, column 24"), false, "line 1, column 24"},
    };
}

// The variables of a headless run (no audio device, no desktop boxes) that
// waits for nothing.
inline const std::vector<std::pair<std::string, std::string>> kHeadless = {
    {"SDL_AUDIODRIVER", "dummy"}, {"QUORLIX_UNTHROTTLED", "1"}, {"QUORLIX_NO_GUI", "1"}};

// The synthetic game folder copied into `dir` with FILESA.CUR cut short, as a damaged copy is.
inline std::filesystem::path damaged_game(const std::filesystem::path& dir) {
    std::filesystem::copy(QUORLIX_FIXTURE_GAME_DIR, dir, std::filesystem::copy_options::recursive);
    std::filesystem::resize_file(dir / "FILESA.CUR", 3000);
    return dir;
}

// Starts the built quorlix with `args` and a clean environment: no QUORLIX_
// switches, HOME and XDG_CONFIG_HOME inside `home` (the working folder too),
// no terminal anywhere, no display unless given (a desktop launch's message
// box would wait for a player), and the given variables, which replace those.
// Standard output and error go to "stdout.txt" and "stderr.txt" in `home`.
// `in_child`, when given, runs in the child just before the program starts
// (to close or open descriptors the program is to be started with).
// Returns the child's process id (-1 when it could not start).
inline pid_t spawn_quorlix(const std::vector<std::string>& args, const std::filesystem::path& home,
                           const std::vector<std::pair<std::string, std::string>>& env = {},
                           const std::function<void()>& in_child = {}) {
    std::vector<std::pair<std::string, std::string>> wanted = {
        {"HOME", home.string()}, {"XDG_CONFIG_HOME", (home / "xdg").string()}, {"SDL_VIDEODRIVER", "dummy"}};
    wanted.insert(wanted.end(), env.begin(), env.end());  // later entries win
    std::vector<std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string var = *e;
        const std::string name = var.substr(0, var.find('='));
        bool replaced = name.rfind("QUORLIX_", 0) == 0 || name == "DISPLAY" || name == "WAYLAND_DISPLAY";
        for (const auto& w : wanted) replaced = replaced || w.first == name;
        if (!replaced) vars.push_back(var);
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        bool overridden = false;
        for (std::size_t j = i + 1; j < wanted.size(); ++j)
            overridden = overridden || wanted[j].first == wanted[i].first;
        if (!overridden) vars.push_back(wanted[i].first + "=" + wanted[i].second);
    }

    const std::string binary = std::string(QUORLIX_BINARY_DIR) + "/quorlix";
    std::vector<std::string> argv_text{binary};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    const std::string out_file = (home / "stdout.txt").string();
    const std::string err_file = (home / "stderr.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open_system_null(O_RDONLY);
        const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(home.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (in_child) in_child();
        execve(binary.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// Waits for a child started by `spawn_quorlix` and collects what it wrote.
inline RunResult finish_quorlix(pid_t pid, const std::filesystem::path& home) {
    RunResult result;
    if (pid < 0) return result;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = read_text(home / "stdout.txt");
    result.err = read_text(home / "stderr.txt");
    return result;
}

// Runs the built quorlix as `spawn_quorlix` starts it and waits for its end.
inline RunResult run_quorlix(const std::vector<std::string>& args, const std::filesystem::path& home,
                             const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return finish_quorlix(spawn_quorlix(args, home, env), home);
}

}  // namespace quorlix::test
