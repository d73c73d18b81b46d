// The game window and pipeline for running the platform level loop inside a
// test: SDL's dummy video driver, no audio device, unthrottled pacing.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/rng.h"
#include "presentation/input/input_devices.h"
#include "presentation/play/game_sequence.h"
#include "presentation/play/platform_level.h"
#include "presentation/ui/session_link.h"
#include "tests/presentation/level/level_fixture.h"
#include "tests/presentation/play/fake_session.h"

namespace quorlix::presentation::testing {

class LoopRig {
public:
    // The window keeps the picture's size (nothing is scaled on present)
    // unless a window size is given.
    explicit LoopRig(int scale = 1, int window_width = 0, int window_height = 0) {
        ok = init_sdl_video(0);
        if (!ok) return;
        WindowSpec spec;
        spec.width = 320 * scale;
        spec.height = 200 * scale;
        spec.software = true;
        spec.window_width = window_width > 0 ? window_width : spec.width;
        spec.window_height = window_height > 0 ? window_height : spec.height;
        window = create_scaled_window(spec);
        ok = window.renderer != nullptr;
    }
    ~LoopRig() {
        release_sharp_filter(services.sharp, window.renderer);
        if (window.renderer != nullptr) SDL_DestroyRenderer(window.renderer);
        if (window.window != nullptr) SDL_DestroyWindow(window.window);
        input.pad.shut_down();  // as a session ends: the controller goes before SDL
        SDL_Quit();
    }
    LoopRig(const LoopRig&) = delete;
    LoopRig& operator=(const LoopRig&) = delete;

    // Level 1 (or `level`) from a fresh generator; the result.
    // The switches are read here, as start-up reads them, so a test's
    // environment reaches the level.
    PlayResult play(GameOptions& options, int level = 1) {
        carried.rng = core::Rng{};
        options.dev = read_dev_switches();
        options.unthrottled = true;  // the rig's runs wait for nothing
        const std::optional<int> internal = internal_level_of(level);
        PlayOutcome outcome =
            run_platform_level(options, level, internal.value_or(1), carried, pipe, input, save);
        loaded = std::move(outcome.loaded);
        warp = outcome.warp;
        failure = outcome.failure;
        return outcome.result;
    }

    bool ok = false;
    std::string failure;  // what the last level said when it could not run
    ScaledWindow window;
    std::unique_ptr<SdlAudio> audio;
    BgCaches backgrounds;
    RenderServices services;  // as the game session's
    FakeSession pipe{window, audio, services, &backgrounds};
    InputDevices input;
    CarriedState carried;
    std::optional<SaveState> save;
    std::optional<SaveState> loaded;
    int warp = 0;
};

// Options of a headless run on the synthetic folder.
inline GameOptions loop_options() {
    GameOptions options;
    options.game_dir = fixture_folder().string();
    options.start_level = 1;
    options.unthrottled = true;
    options.family = "desktop";
    return options;
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace quorlix::presentation::testing
