/*
 * Copies the audio fields of the play settings into an AudioSetup; the overload with switches
 * starts from the plain one, so a field mapped there reaches both.
 */
#include "presentation/audio/audio_setup.h"

namespace quorlix::presentation {

AudioSetup audio_setup_of(const PlayConfig& settings) {
    AudioSetup setup;
    setup.music_device = settings.music_device;
    setup.music_auto_gm = settings.music_auto_gm;
    setup.rom_dir = settings.rom_dir;
    setup.soundfont = settings.soundfont;
    setup.sfx_backend = settings.sfx_backend;
    // An empty model keeps the default "auto"; the other strings are copied even when empty.
    if (!settings.mt32_model.empty()) setup.mt32_model = settings.mt32_model;
    return setup;
}

AudioSetup audio_setup_of(const PlayConfig& settings, const DevSwitches& switches) {
    AudioSetup setup = audio_setup_of(settings);
    setup.places = synth_places(switches);
    setup.capture = switches.audio.audio_capture;
    setup.stats = switches.audio.audio_stats;
    return setup;
}

}  // namespace quorlix::presentation
