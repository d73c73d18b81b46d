// The game-over screen: THEEND.PC1 with the game-over song for 144 frames of
// 55 ms, drawn straight on the game window through a texture of its own.
// The back key or closing the window ends it early; `QUORLIX_GAMEOVER_SHOT`
// (a file path) saves its one frame instead of waiting. Main thread only.
#pragma once

#include <string>

#include "presentation/base/dev_switches.h"
#include "presentation/render/window.h"
#include "presentation/screens/end_screen_io.h"

namespace quorlix::presentation {

class SdlAudio;

inline constexpr int kGameOverFrames = 144;
inline constexpr int kGameOverFrameMs = 55;

// Shows the screen, then fades the music out. `quit` is set when the window
// was closed: the program is to end. A missing picture, or one not 320
// pixels wide, stops the music and shows nothing (with a message); errors of
// the archive and picture readers reach the caller. `audio` may be null.
void show_game_over_screen(const std::string& game_dir, SdlAudio* audio, ScaledWindow& window,
                           RenderServices& services, int scale, const std::string& hd_profile, bool& quit,
                           const OptionalText& shot_switch, const ScreenPacing& clock = {});

}  // namespace quorlix::presentation
