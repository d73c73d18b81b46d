// A screen change inside a platform level, as the level loop hands it over
// right after the turn made it (`systems::LevelRun::step`): choose how it is
// shown, keep the picture of the screen being left (drawn from the state the
// change began with) and bind the new screen's drawing. The transition itself
// plays later in the same tick (transition_player.h), after the new frame is
// composed; the level-3 trunk descent plays at once instead. Main thread
// only.
#pragma once

#include "presentation/level/loaded.h"
#include "presentation/level/prev_frame.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/frame_presenter.h"
#include "presentation/screens/transition_state.h"
#include "presentation/screens/trunk_descent.h"
#include "systems/level_run.h"

namespace quorlix::presentation {

// `turn` is the turn that made the change; `shown` is the level frame
// presented last (still the old screen); `wide` is the level's widescreen
// presenter, none without one. False when the window was asked to close
// during the trunk descent.
bool change_screen(Loaded& level, const PrevFrame& prev, const systems::TurnReport& turn, TransitionState& ts,
                   LevelFrameSink& presenter, WidescreenPresenter* wide, const FrameBuffer& shown,
                   bool enhanced, const TrunkDescentScene& descent);

// The outgoing picture of a scroll or fade as a native wide canvas in
// `ts.wide` (the kind already set, the old screen's drawing still bound):
// the previous screen with the player for a fade, `before` (the state the
// change began with) without him for a scroll; widened with the old
// neighbours when the margins showed, else between black sides.
void capture_wide_outgoing(Loaded& level, const core::SystemsState& before, const PrevFrame& prev,
                           TransitionState& ts, WidescreenPresenter& wide, bool had_margins);

// The bound screen as `shown` holds it, without the player (background with
// `hook`), widened as the secret slides' outgoing canvas was.
void capture_wide_incoming(Loaded& level, const core::SystemsState& shown, const WidescreenPresenter& wide,
                           const BackgroundHook& hook, std::vector<std::uint8_t>& out);

// The chooser's view of a screen change.
TransitionInput transition_input(const core::SystemsState& s, const PrevFrame& prev, bool warp,
                                 bool force_fade, bool enhanced);

}  // namespace quorlix::presentation
