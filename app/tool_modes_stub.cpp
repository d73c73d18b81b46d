// Stand-ins until the audio engine is part of the build: each tool reports
// that it skipped its work.
#include <cstdio>

#include "app/tool_modes.h"

namespace quorlix::app {

int render_audio_command(const CliArgs&, const PlaySettings&) {
    std::fputs("render-audio: not available in this build \xE2\x80\x94 SKIP\n", stderr);
    return 77;
}

int render_sfx_command(const CliArgs&, const PlaySettings&) {
    std::fputs("render-sfx: not available in this build \xE2\x80\x94 SKIP\n", stderr);
    return 77;
}

int list_midi_ports_command() {
    std::fputs("quorlix: listing MIDI ports is not available in this build\n", stderr);
    return 77;
}

}  // namespace quorlix::app
