// What the game session lends the title, every level and the pause and
// settings flows: the window with its renderer, the audio device, the
// in-place rebuild, the record of the run's outputs and the upscaled
// backgrounds kept for the whole run. Holders reach the current window and audio through the
// pointers on every use; a rebuild may replace either.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "presentation/audio/sdl_audio.h"
#include "presentation/base/run_outputs.h"
#include "presentation/render/render_services.h"
#include "presentation/render/window.h"
#include "presentation/ui/settings_rules.h"

namespace quorlix::presentation {

struct BgCaches;

// bundle: the session's handles, re-read on every use since a rebuild replaces them; tests lend parts
struct Pipeline {
    ScaledWindow* window = nullptr;
    std::unique_ptr<SdlAudio>* audio = nullptr;
    // Applies the display settings (and an aspect, or none) to the session's
    // options and rebuilds what changed; false only when a needed new window
    // could not be made.
    std::function<bool(const DisplaySettings&, const std::string*)> rebuild;
    RunOutputs* outputs = nullptr;    // none: failed outputs are only said
    BgCaches* backgrounds = nullptr;  // the run's upscaled backgrounds; none makes them anew
    RenderServices* render = nullptr;  // the session's; every holder that draws needs them

    SDL_Window* sdl_window() const { return window != nullptr ? window->window : nullptr; }
    SDL_Renderer* renderer() const { return window != nullptr ? window->renderer : nullptr; }
    SdlAudio* sdl_audio() const { return audio != nullptr ? audio->get() : nullptr; }
    RenderServices& services() const { return *render; }
};

}  // namespace quorlix::presentation
