// An X server without a screen of its own, whose frame buffer is a file,
// and the binary PPM pictures xwdtopnm makes of it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "prepare/game_files.h"
#include "tests/support/device_node.h"

namespace quorlix::test {

class Xvfb {
public:
    // `screen` is the server's screen as Xvfb takes it ("WxHxDepth").
    explicit Xvfb(const std::filesystem::path& fb_dir, const std::string& screen = "1024x768x24") {
        // A free display number: its lock file absent, and the server up
        // once its socket appears (a server that exits lost a race: next).
        const int first = 50 + static_cast<int>(getpid() % 40);
        for (int n = first; n < first + 10 && display_.empty(); ++n) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
            const std::string name = ":" + std::to_string(n);
            pid_ = fork();
            if (pid_ == 0) {
                const int null = open_system_null(O_RDWR);
                const int log = open((fb_dir / "xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(null, 0);
                dup2(null, 1);
                dup2(log, 2);
                execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", screen.c_str(), "-fbdir", fb_dir.c_str(),
                       "-nolisten", "tcp", "-br", static_cast<char*>(nullptr));
                _exit(127);
            }
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            for (int wait = 0; wait < 100; ++wait) {
                if (std::filesystem::exists(socket) && std::filesystem::exists(fb_dir / "Xvfb_screen0")) {
                    display_ = name;
                    break;
                }
                if (waitpid(pid_, nullptr, WNOHANG) != 0) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }

    // The variables a game started on this server needs, then `extra`. The X11
    // driver's session-bus connection is never freed, and the game ends by a
    // signal anyway, so leaks are not checked.
    std::vector<std::pair<std::string, std::string>> game_env(
        std::vector<std::pair<std::string, std::string>> extra = {}) const {
        std::vector<std::pair<std::string, std::string>> env = {{"SDL_VIDEODRIVER", "x11"},
                                                                {"DISPLAY", display_},
                                                                {"SDL_AUDIODRIVER", "dummy"},
                                                                {"QUORLIX_NO_GUI", "1"},
                                                                {"ASAN_OPTIONS", "detect_leaks=0"}};
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// An RGB picture read from a binary PPM file; empty when it cannot be read.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

inline RgbPicture read_ppm(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> data = prepare::slurp_file(file);
    // "P6\n<width> <height>\n255\n" as xwdtopnm writes it.
    std::size_t at = 0;
    const auto field = [&]() {
        while (at < data.size() && std::isspace(data[at]) != 0) ++at;
        std::string text;
        while (at < data.size() && std::isspace(data[at]) == 0) text += static_cast<char>(data[at++]);
        return text;
    };
    const std::string magic = field();
    const int width = std::atoi(field().c_str());
    const int height = std::atoi(field().c_str());
    const std::string max = field();
    ++at;
    RgbPicture out;
    const auto size =
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 3;
    if (magic != "P6" || max != "255" || size == 0 || data.size() < at + size) return out;
    out.width = width;
    out.height = height;
    out.pixels.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                      data.begin() + static_cast<std::ptrdiff_t>(at + size));
    return out;
}

}  // namespace quorlix::test
