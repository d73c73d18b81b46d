// The secret-room slides of the Enhanced look: entering, the surface screen
// slides up as the room rises from below; leaving, the room slides down as
// the surface comes down from above, then the player sprite jumps an arc to
// where he stands. Neither screen draws the player during a slide.
#pragma once

#include <cstdio>

#include "presentation/level/loaded.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/frame_presenter.h"
#include "presentation/screens/transition_state.h"

namespace quorlix::presentation {

class WidescreenPresenter;

// Draws the new screen from `shown` (background with `hook`, entities
// without the player, the HUD) and plays the slide from the captured
// outgoing picture: on the wide canvas of `wide` (or none) when the
// outgoing one was captured there.
void play_secret_slide(Loaded& level, const core::SystemsState& shown, TransitionState& ts,
                       LevelFrameSink& presenter, const FrameBuffer& level_frame, TransitionShell& shell,
                       WidescreenPresenter* wide, const BackgroundHook& hook);

// The player sprite of a secret exit at `pos` frames (frame index `frame`),
// with its draw-log line when a log is open.
void draw_secret_arc(const SecretSlide& slide, RenderTarget& target, const LevelRenderAssets& assets,
                     double pos, int frame, StreamedOutput* draw_log);

}  // namespace quorlix::presentation
