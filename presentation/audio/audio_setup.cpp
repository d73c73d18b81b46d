#include "presentation/audio/audio_setup.h"

namespace quorlix::presentation {

AudioSetup audio_setup_of(const PlayConfig& settings) {
    AudioSetup setup;
    setup.music_device = settings.music_device;
    setup.music_auto_gm = settings.music_auto_gm;
    setup.rom_dir = settings.rom_dir;
    setup.soundfont = settings.soundfont;
    setup.sfx_backend = settings.sfx_backend;
    if (!settings.mt32_model.empty()) setup.mt32_model = settings.mt32_model;
    return setup;
}

}  // namespace quorlix::presentation
