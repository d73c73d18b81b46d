#include "presentation/screens/screen_change.h"

#include <algorithm>

#include "presentation/level/level_fx.h"
#include "presentation/level/screen_binding.h"
#include "presentation/render/entity_draw.h"
#include "systems/level_steps.h"

namespace quorlix::presentation {

namespace {

// The y of a player leaving a secret room, where the room's picture shows him.
constexpr std::int32_t kSecretExitY = 138;

// The fields the picture of the screen being left may be drawn with.
struct DrawnFields {
    std::int32_t screen, in_cave, cave_id, in_secret, sprite, x, y, sprite_dx, sprite_dy, facing_left,
        attack_phase, transition_wait;

    static DrawnFields of(const core::SystemsState& s) {
        return {s.screen, s.in_cave,   s.cave_id,   s.in_secret,   s.sprite,       s.x,
                s.y,      s.sprite_dx, s.sprite_dy, s.facing_left, s.attack_phase, s.transition_wait};
    }
    void put_back(core::SystemsState& s) const {
        s.screen = screen;
        s.in_cave = in_cave;
        s.cave_id = cave_id;
        s.in_secret = in_secret;
        s.sprite = sprite;
        s.x = x;
        s.y = y;
        s.sprite_dx = sprite_dx;
        s.sprite_dy = sprite_dy;
        s.facing_left = facing_left;
        s.attack_phase = attack_phase;
        s.transition_wait = transition_wait;
    }
};

// The outgoing picture redrawn at its own size without the player: the
// level's assets and entities still belong to the screen being left.
void redraw_outgoing(Loaded& level, FramePresenter& presenter, FrameBuffer& frame,
                     const BackgroundHook& hook) {
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint8_t{0});
    RenderTarget target = target_over(frame);
    const LevelSurface* surface = presenter.surface;
    if (surface != nullptr && surface->hd && frame.width == 320 * surface->scale) {
        target.scale = surface->scale;
        target.cache = &level.hd_cache;
        target.scaler = &surface->hd_profile;
    }
    draw_background(target, level.state(), level.assets, hook);
    draw_entities(target, level.state(), level.assets, false);
    presenter.draw_hud_for(frame);
}

}  // namespace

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

void change_screen(Loaded& level, const PrevFrame& prev, TransitionState& ts, FramePresenter& presenter,
                   const FrameBuffer& shown, bool enhanced, DescentCtx descent) {
    core::SystemsState& s = level.state();
    const systems::ScreenChangeStart start = systems::begin_screen_change(s);
    const TransitionChoice choice =
        choose_transition(transition_input(s, prev, start.warp, start.force_fade || start.descent, enhanced));
    if (choice.descent) {
        descent.from_screen = prev.screen;
        descent.level = &level;
        run_l3_trunk_descent_sequence(descent);
        ts.kind = TransitionKind::none;
        return;
    }

    ts.kind = choice.kind;
    if (choice.kind == TransitionKind::scroll) ts.dir = choice.dir;
    ts.panorama = choice.panorama;
    ts.slide_wide_ready = false;
    ts.wide.clear();
    if (ts.frame.width <= 0 || ts.frame.height <= 0) ts.frame = make_frame(shown.width, shown.height);
    switch (choice.kind) {
        case TransitionKind::fade:
            ts.frame = shown;
            break;
        case TransitionKind::scroll:
        case TransitionKind::secret_enter:
            redraw_outgoing(level, presenter, ts.frame, {});
            break;
        case TransitionKind::secret_exit: {
            ts.slide_x0 = s.secret_exit_x;
            ts.slide_x1 = s.x;
            ts.slide_y1 = s.y;
            const DrawnFields saved = DrawnFields::of(s);
            s.x = s.secret_exit_x;
            s.y = kSecretExitY;
            s.in_secret = 1;
            // The room's bubbles, as they were drawn in it (not widened).
            const BackgroundHook bubbles =
                level.run.bubbles_ready() ? make_bubble_hook(level, false) : BackgroundHook{};
            redraw_outgoing(level, presenter, ts.frame, bubbles);
            saved.put_back(s);
            break;
        }
        case TransitionKind::none:
            break;
    }

    systems::clear_screen_transients(s);
    bind_screen(level, s.screen);
    systems::finish_screen_change(s);
    // The wide players come with the widescreen presenter; the 320-wide
    // frame plays every kind.
    ts.use_wide = false;
}

}  // namespace quorlix::presentation
