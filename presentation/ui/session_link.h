// What the game session lends the title, every level and the pause and
// settings flows, as one interface the session implements and tests fake:
// the window with its renderer, the audio device, the in-place rebuild, the
// saving of a setting, the clock, and the services the session owns for the whole run.
// Holders ask for the window and the audio on every use; a rebuild may
// replace either.
#pragma once

#include <string>

#include "presentation/audio/sdl_audio.h"
#include "presentation/base/clock.h"
#include "presentation/base/failure.h"
#include "presentation/base/run_outputs.h"
#include "presentation/render/render_services.h"
#include "presentation/ui/settings_rules.h"
#include "presentation/ui/settings_store.h"

namespace quorlix::presentation {

struct BgCaches;

class SessionLink : public SettingsStore {
public:
    // The current window and its renderer; none while no window is open.
    virtual SDL_Window* sdl_window() = 0;
    virtual SDL_Renderer* renderer() = 0;
    // The current audio device; none in a run without one.
    virtual SdlAudio* sdl_audio() = 0;
    // Applies the display settings (and an aspect, or none) to the session's
    // options and rebuilds what changed; false only when a needed new window
    // could not be made.
    virtual bool rebuild(const DisplaySettings& settings, const std::string* aspect) = 0;
    // The session's render services; every holder that draws needs them.
    virtual RenderServices& services() = 0;
    // The record of the run's outputs; none: failed outputs are only said.
    virtual RunOutputs* outputs() = 0;
    // The run's upscaled backgrounds; none makes them anew.
    virtual BgCaches* backgrounds() = 0;
    // The clock the run's pacing, screens and reports read and wait on.
    virtual const Clock& clock() = 0;

protected:
    ~SessionLink() = default;
};

}  // namespace quorlix::presentation
