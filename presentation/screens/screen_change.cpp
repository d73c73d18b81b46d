#include "presentation/screens/screen_change.h"

#include <algorithm>

#include "presentation/level/level_fx.h"
#include "presentation/level/screen_binding.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/entity_draw.h"
#include "presentation/render/margin_fill.h"
#include "presentation/render/widescreen_presenter.h"

namespace quorlix::presentation {

namespace {

// The y of a player leaving a secret room, where the room's picture shows him.
constexpr std::int32_t kSecretExitY = 138;

// The outgoing picture redrawn at its own size without the player: the
// level's assets and entities still belong to the screen being left.
void redraw_outgoing(Loaded& level, LevelFrameSink& presenter, const WidescreenPresenter* wide,
                     FrameBuffer& frame, const BackgroundHook& hook, const core::SystemsState& state) {
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint8_t{0});
    const LevelSurface* surface = presenter.level_surface();
    // While the wide canvas is shown the 4:3 background of the screen being
    // left is drawn once here and never again: it is not kept.
    BgCaches* backgrounds =
        wide != nullptr && wide->active && wide->shows_margins() ? nullptr : level.backgrounds;
    RenderTarget target =
        surface == nullptr ? target_over(frame)
                           : hd_target(frame, surface->hd,
                                       {surface->scale, &level.hd_cache, &surface->hd_profile, backgrounds});
    draw_background(target, state, level.assets, hook);
    draw_entities(target, state, level.assets, false);
    presenter.draw_level_hud(frame, state);
}

// The margin fill of the wide canvases a screen change captures.
MarginFill capture_fill(const WidescreenPresenter& wide, bool new_in_secret) {
    return MarginFill{.first_row = 0,
                      .backdrop = wide.fill_backdrop(),
                      .plain_mirror = false,
                      .fade = 1.0F,
                      .wrap = false,
                      .hud_rows = !new_in_secret,
                      .black_bottom_left = false,
                      .black_bottom_right = false};
}

// The current screen without the player, widened with the presenter's
// neighbour frames into `out`.
void capture_outgoing(Loaded& level, const WidescreenPresenter& wide, const BackgroundHook& hook,
                      bool new_in_secret, std::vector<std::uint8_t>& out, const core::SystemsState& state) {
    FrameBuffer native = make_frame(320, 200);
    RenderTarget target = target_over(native);
    draw_background(target, state, level.assets, hook);
    draw_entities(target, state, level.assets, false);
    compose_widescreen(out, wide.margin, native, wide.has_left ? &wide.left_frame : nullptr,
                       wide.has_right ? &wide.right_frame : nullptr, capture_fill(wide, new_in_secret));
}

}  // namespace

void capture_wide_incoming(Loaded& level, const core::SystemsState& shown, const WidescreenPresenter& wide,
                           const BackgroundHook& hook, std::vector<std::uint8_t>& out) {
    capture_outgoing(level, wide, hook, shown.in_secret != 0, out, shown);
}

TransitionInput transition_input(const core::SystemsState& s, const PrevFrame& prev, bool warp,
                                 bool force_fade, bool enhanced) {
    TransitionInput in;
    in.level = s.level;
    in.before = {prev.screen, prev.in_cave, prev.in_secret, prev.x, prev.y};
    in.after = {s.screen, s.in_cave != 0, s.in_secret != 0, s.x, s.y};
    in.warp = warp;
    in.force_fade = force_fade;
    in.enhanced = enhanced;
    return in;
}

void capture_wide_outgoing(Loaded& level, const core::SystemsState& before, const PrevFrame& prev,
                           TransitionState& ts, WidescreenPresenter& wide, bool had_margins) {
    const bool fade = ts.kind == TransitionKind::fade;
    const bool new_in_secret = before.in_secret != 0;
    // A fade starts from the picture of the screen being left, player and all.
    core::SystemsState s = before;
    if (fade) {
        s.screen = prev.screen;
        s.in_cave = prev.in_cave ? 1 : 0;
        s.cave_id = prev.in_cave ? prev.cave_id : -1;
        s.in_secret = prev.in_secret ? 1 : 0;
        s.sprite = prev.sprite;
        s.x = prev.x;
        s.y = prev.y;
        s.sprite_dx = prev.sprite_dx;
        s.sprite_dy = prev.sprite_dy;
        s.facing_left = prev.facing_left;
        s.attack_phase = prev.attack_phase;
        s.transition_wait = prev.transition_wait;
    }
    FrameBuffer native = make_frame(320, 200);
    RenderTarget target = target_over(native);
    draw_background(target, s, level.assets, {});
    draw_entities(target, s, level.assets, fade);
    if (fade && had_margins) {
        wide.wrap_wide_static(native, ts.wide, s);
    } else if (had_margins) {
        compose_widescreen(ts.wide, wide.margin, native, wide.has_left ? &wide.left_frame : nullptr,
                           wide.has_right ? &wide.right_frame : nullptr, capture_fill(wide, new_in_secret));
    } else {
        wide.wrap_wide_bezel(native, ts.wide);
    }
}

bool change_screen(Loaded& level, const PrevFrame& prev, const systems::TurnReport& turn, TransitionState& ts,
                   LevelFrameSink& presenter, WidescreenPresenter* wide, const FrameBuffer& shown,
                   bool enhanced, const TrunkDescentScene& descent) {
    // The turn has made the change; the outgoing pictures are drawn from the
    // state it began with (the old screen's entities), the rest from now.
    const core::SystemsState& s = level.run.before_change();
    const TransitionChoice choice = choose_transition(
        transition_input(s, prev, turn.change.warp, turn.change.force_fade || turn.change.descent, enhanced));
    if (choice.descent) {
        ts.kind = TransitionKind::none;
        return descent.play(level, prev.screen);
    }

    ts.kind = choice.kind;
    if (choice.kind == TransitionKind::scroll) ts.dir = choice.dir;
    ts.panorama = choice.panorama;
    ts.slide_wide_ready = false;
    ts.wide.clear();
    const bool wide_on = wide != nullptr && wide->active;
    // A fade copies the shown frame; the other kinds draw the outgoing screen
    // over a frame of the shown one's size.
    if (choice.kind != TransitionKind::fade && choice.kind != TransitionKind::none &&
        (ts.frame.width != shown.width || ts.frame.height != shown.height ||
         ts.frame.pixels.size() != shown.pixels.size())) {
        ts.frame = make_frame(shown.width, shown.height);
    }
    switch (choice.kind) {
        case TransitionKind::fade:
            ts.frame = shown;
            break;
        case TransitionKind::scroll:
            redraw_outgoing(level, presenter, wide, ts.frame, {}, s);
            break;
        case TransitionKind::secret_enter:
            redraw_outgoing(level, presenter, wide, ts.frame, {}, s);
            if (wide_on) {
                capture_outgoing(level, *wide, {}, s.in_secret != 0, ts.slide_wide, s);
                ts.slide_wide_ready = true;
            }
            break;
        case TransitionKind::secret_exit: {
            ts.slide_x0 = s.secret_exit_x;
            ts.slide_x1 = s.x;
            ts.slide_y1 = s.y;
            // The room as the player leaves it.
            core::SystemsState room = s;
            room.x = s.secret_exit_x;
            room.y = kSecretExitY;
            room.in_secret = 1;
            // The room's bubbles, as they were drawn in it (not widened).
            const BackgroundHook bubbles =
                level.run.bubbles_ready() ? make_bubble_hook(level, false) : BackgroundHook{};
            redraw_outgoing(level, presenter, wide, ts.frame, bubbles, room);
            if (wide_on) {
                capture_outgoing(level, *wide, bubbles, s.in_secret != 0, ts.slide_wide, room);
                ts.slide_wide_ready = true;
            }
            break;
        }
        case TransitionKind::none:
            break;
    }

    bool had_margins = false;
    if (wide_on && (choice.kind == TransitionKind::scroll || choice.kind == TransitionKind::fade)) {
        had_margins = !prev.in_cave_or_secret && wide->shows_margins();
        if (!choice.panorama) capture_wide_outgoing(level, s, prev, ts, *wide, had_margins);
    }

    const core::SystemsState& now = level.state();
    bind_screen_assets(level, now.screen);
    if (wide != nullptr) wide->update_cache();
    // Backgrounds of screens left behind are dropped on the surface only, so
    // that leaving a cave or secret room finds its screen's still upscaled.
    if (level.backgrounds != nullptr && now.in_secret == 0 && now.in_cave == 0) {
        trim_bg_caches(*level.backgrounds, {now.level, now.screen},
                       wide != nullptr && wide->active && wide->shows_margins());
    }
    ts.use_wide = false;
    if (choice.kind != TransitionKind::none && wide_on) {
        const bool secret =
            choice.kind == TransitionKind::secret_enter || choice.kind == TransitionKind::secret_exit;
        ts.use_wide = wide->shows_margins() || (secret ? ts.slide_wide_ready : had_margins);
    }
    return true;
}

}  // namespace quorlix::presentation
