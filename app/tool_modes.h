// The command-line tools that do one job and end without a window. Each
// returns the exit status: 0 done, 1 input unreadable, 77 skipped.
#pragma once

#include "app/settings.h"
#include "presentation/audio/sdl_audio.h"

namespace quorlix::app {

int render_audio_command(const CliArgs& args, const PlaySettings& settings,
                         const presentation::DevSwitches& switches);
// The same with the audio backends given (tests put in their own).
int render_audio_command(const CliArgs& args, const PlaySettings& settings,
                         const presentation::DevSwitches& switches,
                         const presentation::AudioBackends& backends);
int render_sfx_command(const CliArgs& args, const PlaySettings& settings);
int list_midi_ports_command();

}  // namespace quorlix::app
