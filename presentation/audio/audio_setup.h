// The configuration an audio device and its music backend are opened from.
#pragma once

#include <string>

#include "presentation/audio/opl_sfx.h"
#include "presentation/audio/synth_search.h"
#include "presentation/base/game_options.h"

namespace quorlix::presentation {

struct AudioSetup {
    std::string music_device = "auto";
    bool music_auto_gm = true;  // whether "auto" may try the General MIDI soft synth
    std::string rom_dir;        // first folder searched for MT-32/CM-32L ROMs
    std::string soundfont;
    std::string sfx_backend = "auto";
    int audio_rate = 0;    // Hz; 0 takes the device's preference
    int audio_buffer = 0;  // sample frames; 0 takes the default
    std::string midi_port;
    bool no_device = false;  // offline rendering: open no output device
    std::string mt32_model = "auto";
    SynthPlaces places;    // the soft synths' other places
    OptionalText capture;  // QUORLIX_AUDIO_CAPTURE: a WAV file of the whole run
    bool stats = false;    // QUORLIX_AUDIO_STATS: the callback figures at the end
    bool unthrottled = false;  // the run waits for nothing: a music fade ends at once
    OplSfxCatalogue opl_sfx;   // the game's AdLib effects, which the audio keeps
};

// The audio part of the settings; rate, buffer, port and the device flag keep
// their defaults.
AudioSetup audio_setup_of(const PlayConfig& settings);
// The same with the audio switches.
AudioSetup audio_setup_of(const PlayConfig& settings, const DevSwitches& switches);

}  // namespace quorlix::presentation
