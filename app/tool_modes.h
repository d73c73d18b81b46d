// The command-line tools that do one job and end without a window. Each
// returns the exit status: 0 done, 1 input unreadable, 77 skipped.
#pragma once

#include "app/settings.h"

namespace quorlix::app {

int render_audio_command(const CliArgs& args, const PlaySettings& settings);
int render_sfx_command(const CliArgs& args, const PlaySettings& settings);
int list_midi_ports_command();

}  // namespace quorlix::app
