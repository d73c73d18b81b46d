// The screens after a game sequence: game over and the win ending.
#pragma once

#include <string>

#include "presentation/render/window.h"

namespace quorlix::presentation {

class SdlAudio;

void show_game_over_screen(const std::string& game_dir, SdlAudio* audio, ScaledWindow& window, int scale,
                           const std::string& hd_profile);

// May set `quit` (the window was closed).
void show_win_ending(const std::string& game_dir, SdlAudio* audio, ScaledWindow& window, int scale,
                     const std::string& hd_profile, bool smooth, bool enhanced, bool& quit);

}  // namespace quorlix::presentation
