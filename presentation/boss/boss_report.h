// The bug report of a boss fight: the frozen fight described in the shape
// of a platform state (player, lives, score, the fight kind as level, no
// screen and no entities) with the fight's own facts added.
#pragma once

#include "presentation/boss/boss_assets.h"
#include "presentation/boss/boss_fight.h"
#include "presentation/boss/boss_scene.h"
#include "presentation/boss/boss_view.h"
#include "presentation/diagnostics/bug_report.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

// The fight in the shape of a platform state, for the report.
core::SystemsState boss_report_state(const BossFight& fight);

// The report record of the fight at `tick`, describing `state` (the fight's
// report state, which must outlive the record) and the sprites of `assets`;
// the display facts are read from the view's surface.
BugReport boss_bug_report(const BossFight& fight, int tick, const BossAssets& assets, const BossView& view,
                          const FrameBuffer& frame, const BugAnnotations& answers,
                          const core::SystemsState& state);

// Writes the report folder; the picture as shown is `shown` (the fight as
// drawn) put into the renderer again by the view's presenter. Returns the
// folder; empty when it could not be written.
std::string write_boss_report(const BossFight& fight, int tick, const BossScene& shown, BossView& view,
                              const FrameBuffer& frame, const BugAnnotations& answers);

}  // namespace quorlix::presentation
