// The mix-balance preview the options' volume sliders call, over the audio
// device in use.
#pragma once

#include "presentation/audio/sdl_audio.h"
#include "presentation/ui/staging_bindings.h"

namespace quorlix::presentation {

// `SdlAudio::set_mix_balance` of the device; empty (no preview) without one.
inline MixBalance mix_balance_of(SdlAudio* audio) {
    if (audio == nullptr) return {};
    return [audio](bool enhanced, float music, float sfx) { audio->set_mix_balance(enhanced, music, sfx); };
}

}  // namespace quorlix::presentation
