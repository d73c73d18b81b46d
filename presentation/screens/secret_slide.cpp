/*
 * Plays the slide in or out of a secret room by drawing the incoming picture and handing it, with
 * the outgoing one kept by change_screen, to a transition player. change_screen must have run
 * first, as it also binds the new screen's assets used here. The jump arc is drawn by a separate
 * function.
 */
#include "presentation/screens/secret_slide.h"

#include "presentation/render/entity_draw.h"
#include "presentation/render/sprite_blit.h"
#include "presentation/screens/screen_change.h"
#include "presentation/screens/transition_player.h"
#include "presentation/screens/wide_transition.h"

namespace quorlix::presentation {

namespace {

// The object sheet's sprite of the player in mid-jump.
constexpr std::size_t kArcSprite = 3;

}  // namespace

void draw_secret_arc(const SecretSlide& slide, RenderTarget& target, const LevelRenderAssets& assets,
                     double pos, int frame, StreamedOutput* draw_log) {
    const SecretSlide::Point p = slide.point(pos, slide.arc_frames);
    if (draw_log != nullptr) draw_log->write(secret_slide_log_line(slide, frame, p).text);
    // Index 3 needs a sheet of at least four sprites; with a shorter one nothing is drawn, though
    // the log line is already written.
    if (assets.object_sprites.size() > kArcSprite) {
        blit_sprite(target, assets.object_sprites[kArcSprite], assets.palette, static_cast<float>(p.x),
                    static_cast<float>(p.y), slide.mirrored);
    }
}

void play_secret_slide(Loaded& level, const core::SystemsState& shown, TransitionState& ts,
                       LevelFrameSink& presenter, const FrameBuffer& level_frame, TransitionShell& shell,
                       WidescreenPresenter* wide, const BackgroundHook& hook) {
    // change_screen clears slide_wide_ready at each change it plays as a transition, so a canvas
    // left from an earlier slide is not used.
    if (ts.use_wide && ts.slide_wide_ready && wide != nullptr) {
        std::vector<std::uint8_t> incoming;
        capture_wide_incoming(level, shown, *wide, hook, incoming);
        play_transition_wide(shell, *wide, {shown, level.assets}, ts.slide_wide, incoming, ts.kind, ts.dir);
        return;
    }
    FrameBuffer incoming = make_frame(level_frame.width, level_frame.height);
    RenderTarget target = shell.host().target(incoming);
    draw_background(target, shown, level.assets, hook);
    draw_entities(target, shown, level.assets, false);
    presenter.draw_level_hud(incoming, level.state());
    play_transition(shell, {shown, level.assets}, ts.frame, incoming, ts.kind, ts.dir);
}

}  // namespace quorlix::presentation
