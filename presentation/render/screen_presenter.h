// Full-screen text screens (the loading screen, the score tally) hand each of
// their frames to a `ScreenPresenter`: it drains the window's events, shows
// the frame through the level's presenter, takes the test captures of the
// current screen and holds the screen's frame rate. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

#include "presentation/render/frame.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/level_surface.h"

namespace quorlix::presentation {

// Milliseconds left to sleep of a screen frame that began `elapsed` ms ago.
std::uint32_t screen_frame_rest(std::uint32_t elapsed, std::uint32_t frame_delay);

// The capture file "<folder>/<tag>_<nnn>.png", whole however long the folder.
std::string capture_file_name(const std::string& folder, const char* tag, int number);

// When `folder` is not null (a dump switch that is set): saves the renderer's
// output there as the next capture and counts it, a capture that cannot be
// written said through `dumps`; false once the eighth capture is taken. True
// without saving otherwise.
bool capture_gate_frame(SDL_Renderer* renderer, const char* folder, const char* tag, int& count,
                        DumpNumbers& dumps);

// bundle: one screen's presenting, built per screen; off a level there is no
// surface, and `present` is the seam tests replace
struct ScreenPresenter {
    LevelSurface* surface = nullptr;
    // Shows a finished 320x200 frame; presents only when the flag is set.
    std::function<void(const FrameBuffer&, bool present_now)> present;
    std::uint32_t frame_delay = 55;        // milliseconds per screen frame
    bool unthrottled = false;              // the owner's run waits for nothing: no frame rest
    const char* capture_folder = nullptr;  // the screen's dump switch, null when unset
    const char* capture_tag = "none";
    int capture_count = 0;

    // True to go on with the screen; false when the window is to close or
    // enough frames were captured.
    bool operator()(const FrameBuffer& frame);

    // A callable bound to this presenter, for the screens' per-frame callback.
    std::function<bool(const FrameBuffer&)> fn();
};

}  // namespace quorlix::presentation
