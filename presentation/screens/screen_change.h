// A screen change inside a platform level, as the level loop hands it over
// right after the tick that moved the player: choose how it is shown, keep
// the picture of the screen being left, clear the per-screen state and bind
// the new screen. The transition itself plays later in the same tick
// (transition_player.h), after the new frame is composed; the level-3 trunk
// descent plays at once instead. Main thread only.
#pragma once

#include "presentation/level/loaded.h"
#include "presentation/level/prev_frame.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/frame_presenter.h"
#include "presentation/screens/transition_state.h"
#include "presentation/screens/trunk_descent.h"

namespace quorlix::presentation {

// `shown` is the level frame presented last (still the old screen).
void change_screen(Loaded& level, const PrevFrame& prev, TransitionState& ts, FramePresenter& presenter,
                   const FrameBuffer& shown, bool enhanced, DescentCtx descent);

// The chooser's view of a screen change.
TransitionInput transition_input(const core::SystemsState& s, const PrevFrame& prev, bool warp,
                                 bool force_fade, bool enhanced);

}  // namespace quorlix::presentation
