/*
 * Turns a fight into a bug report in three steps. The fight is first reduced to a platform state,
 * then a record is filled from that state, the fight and the view's display settings, and finally
 * the record is written with a callback that redraws the picture. The record points at the state,
 * frame and sprites, so these must live until writing is done.
 */
#include "presentation/boss/boss_report.h"

#include "presentation/boss/boss_ops.h"

namespace quorlix::presentation {

core::SystemsState boss_report_state(const BossFight& fight) {
    core::SystemsState state;
    state.x = fight.player.x;
    state.y = fight.player.y;
    state.lives = fight.player.lives;
    state.score = fight.player.score;
    state.level = fight.kind;
    state.screen = 0;
    return state;
}

// The caller owns `state`, `frame` and `assets`; a temporary passed for any of them would leave a
// dangling pointer in the returned record.
BugReport boss_bug_report(const BossFight& fight, int tick, const BossAssets& assets, const BossView& view,
                          const FrameBuffer& frame, const BugAnnotations& answers,
                          const core::SystemsState& state) {
    BugReport report;
    report.state = &state;
    report.frame = &frame;
    report.sprites = &assets.boss_sprites;
    report.display_level = fight.kind;
    report.internal_level = fight.kind;
    report.annotations = answers;
    report.boss = true;
    report.boss_health = bar_edge(fight);
    report.boss_phase = boss_debug_text(fight);
    report.fight_frame = tick;

    const LevelSurface& surface = view.surface;
    report.as_shown = surface.hd || view.widescreen.active;
    // This assigns the whole display record, so the surface and widescreen values below must be
    // set after it.
    report.display = read_display_info(surface.renderer, surface.window);
    report.display.hd = surface.hd;
    report.display.hd_scale = surface.scale;
    report.display.aspect = view.deps.options.aspect;
    report.places = report_places(view.deps.options);
    report.display.widescreen_active = view.widescreen.active;
    report.display.ws_margin = view.widescreen.margin;
    report.display.wide_native_width = view.widescreen.wide_width;
    return report;
}

std::string write_boss_report(const BossFight& fight, int tick, const BossScene& shown, BossView& view,
                              const FrameBuffer& frame, const BugAnnotations& answers) {
    // A named local, because the report keeps its address until the write returns.
    const core::SystemsState state = boss_report_state(fight);
    const BugReport report = boss_bug_report(fight, tick, shown.assets, view, frame, answers, state);
    // The callback redraws with the lives shown and without swapping, so the window does not
    // change.
    return write_bug_report_as_shown(report, view.surface.services.output, view.surface.renderer,
                                     [&view, &shown] { view.presenter.present_any(shown, true, false); });
}

}  // namespace quorlix::presentation
