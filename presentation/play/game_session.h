// The game for one run of the program: video, the controller and key
// bindings, the executable's tables, audio and the window, then the title,
// the levels in the game's order and the end screens.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "presentation/audio/opl_sfx.h"
#include "presentation/base/game_options.h"
#include "presentation/input/input_devices.h"
#include "presentation/play/game_sequence.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/window.h"
#include "presentation/ui/session_link.h"

namespace quorlix::presentation {

// How the game ended: the exit status (1 when video or the window cannot
// start, after a platform game over or a failed level result; else 0) and,
// when a level could not run, the lines that said why on standard error.
struct GameEnd {
    int status = 0;
    std::string failure;
};

// Exceptions of the level and screen code pass through.
GameEnd run_game(const GameOptions& options);

// The window's HD look and scale for a set of options: the classic look and
// the "native" profile are not HD and draw at scale 1.
struct SessionLook {
    bool hd = false;
    int scale = 1;
};
SessionLook session_look(const GameOptions& options);

class GameSession final : public SessionLink {
public:
    explicit GameSession(const GameOptions& base_options);
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;
    ~GameSession();

    // Everything from video to the last sequence; the exit status.
    int run();

    // (Re)builds the audio device from the working options; the old device
    // is closed first.
    void open_audio();
    // The icon comes from `icon` when given, else it is decoded for this window.
    ScaledWindow create_window(int scale, WindowIconDecode* icon = nullptr);
    // What the title, the levels and the menus borrow of the session.
    SDL_Window* sdl_window() override;
    SDL_Renderer* renderer() override;
    SdlAudio* sdl_audio() override;
    bool rebuild(const DisplaySettings& settings, const std::string* aspect) override;
    Result<> persist(const std::string& key, const std::string& value) override;
    RenderServices& services() override { return render; }
    RunOutputs* outputs() override { return &run_outputs; }
    BgCaches* backgrounds() override { return &bg_caches; }
    const Clock& clock() override { return sdl_time; }

    const GameOptions& base;
    GameOptions options;
    bool automated = false;
    bool stop_after_level = false;
    std::unique_ptr<SdlAudio> audio;
    ScaledWindow window;
    RunOutputs run_outputs;
    BgCaches bg_caches;
    RenderServices render;
    SdlClock sdl_time;
    InputDevices input;
    bool hd = false;
    int scale = 1;
    SequenceState sequence;
    // The executable's AdLib effects, read once; every audio device made gets them.
    OplSfxCatalogue opl_sfx;

private:
    void install_exe_tables();
    SequenceRunners runners();
    void close_window();
    // Renderer, window, audio device, then SDL.
    void shut_down();
    // The sequence's status, made 1 when an output the run was asked to
    // write (the screenshot, the trace, the recording, a developer output)
    // was not written; puts the run's outputs in place, or drops them when
    // the run ended on an error.
    int outputs_status(int status);
};

}  // namespace quorlix::presentation
