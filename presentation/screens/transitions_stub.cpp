// Stand-in until the screen transitions are built: every change is a cut.
// The new screen is bound at once (the level-3 trunk included) and nothing
// is played afterwards.
#include "presentation/level/screen_binding.h"
#include "presentation/screens/transitions.h"
#include "systems/level_steps.h"

namespace quorlix::presentation {

void change_screen(Loaded& level, const PrevFrame&, TransitionState& transition, FramePresenter&,
                   FrameBuffer&, bool, DescentCtx) {
    core::SystemsState& s = level.state();
    systems::begin_screen_change(s);
    systems::clear_screen_transients(s);
    bind_screen(level, s.screen);
    systems::finish_screen_change(s);
    transition.kind = TransitionKind::None;
    transition.use_wide = false;
    transition.panorama = false;
    transition.slide_wide_ready = false;
}

void play_screen_transition(Loaded&, const PrevFrame&, TransitionState& transition, FramePresenter&,
                            FrameBuffer&, const BackgroundHook&, const TransitionEnv&) {
    transition.kind = TransitionKind::None;
}

}  // namespace quorlix::presentation
