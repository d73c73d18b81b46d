// The full-screen sequences around a platform level: the loading screen
// before its first tick and the ending after its last.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>

#include "presentation/level/loaded.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

class SdlAudio;
struct LevelSurface;

// What the loading screen needs from the level view.
struct LoadingScreen {
    LevelSurface* surface = nullptr;
    const Loaded* level = nullptr;
    int display_level = 1;
    bool vector_text = false;
    // Shows one 320x200 picture; false when the program is to quit.
    std::function<bool(const FrameBuffer&)> present;
};

// False when the window was closed (or its frame dump finished).
bool show_loading_screen(const LoadingScreen& screen);

// What the end of a platform level needs.
struct PlatformEnding {
    Loaded* loaded = nullptr;
    SDL_Window* window = nullptr;
    FrameBuffer* frame = nullptr;
    std::function<bool(const FrameBuffer&)> present;
    SdlAudio* audio = nullptr;
    std::string game_dir;
    bool sfx = false;
    int frame_ms = 55;
    bool hd = false;
    int level = 1;  // display level
};

// The end-of-level fade and score tally; false when the program is to quit.
bool play_platform_ending(const PlatformEnding& ending, int player_x, int player_y);

}  // namespace quorlix::presentation
