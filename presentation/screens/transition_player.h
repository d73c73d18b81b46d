// Playing a screen change's transition on the 320-wide level frame: the
// scroll, the fade (counted frames, or on the clock with smooth transitions)
// and the frame loop the secret-room slides share. Each player runs its own
// frame loop inside the level tick; the level does not simulate meanwhile.
// Main thread only.
#pragma once

#include "presentation/level/loaded.h"
#include "presentation/level/prev_frame.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/frame_presenter.h"
#include "presentation/screens/transition_state.h"

namespace quorlix::presentation {

class WidescreenPresenter;

// The game's transition host: the level's frame presenter and surface
// screens.
class LevelTransitionHost final : public TransitionHost {
public:
    LevelTransitionHost(Loaded& level, LevelFrameSink& presenter);
    void present(FrameBuffer& frame) override;
    RenderTarget target(FrameBuffer& frame) override;
    void compose_static(int screen, FrameBuffer& out, LevelRenderAssets* keep,
                        const std::vector<LevelRenderAssets::TileDraw>* extra, bool live_entities,
                        bool post_monsters) override;
    void compose_wide_native(int screen, int margin, const FrameBuffer* backdrop,
                             std::vector<std::uint8_t>& out) override;
    void build_assets(int screen, LevelRenderAssets& assets, core::SystemsState& state) override;

private:
    Loaded& level_;
    LevelFrameSink& presenter_;
};

// Whether the pending transition plays on the wide canvas (a scroll or fade
// that draws the player on the new screen) of the level's widescreen presenter.
bool transition_runs_wide(const TransitionState& ts, const WidescreenPresenter* wide);

// Whether the pending transition, of any kind, shows only wide canvases: the
// level frame and the 4:3 outgoing picture are then not read.
bool transition_on_wide_canvas(const TransitionState& ts, const WidescreenPresenter* wide);

// Plays the pending transition (the level frame already shows the new
// screen, composed with `hook` as its background pass, the secret exit's arc
// logged to `draw_log` when one is open) and resets the kind;
// false when the window was asked to close meanwhile.
// The new screen's entities are drawn from `shown`: the level's state, or a
// copy that shows a little more.
bool play_screen_transition(Loaded& level, const core::SystemsState& shown, const PrevFrame& prev,
                            TransitionState& ts, LevelFrameSink& presenter, WidescreenPresenter* wide,
                            FrameBuffer& level_frame, const BackgroundHook& hook, const TransitionEnv& env,
                            StreamedOutput* draw_log);

// One transition from the outgoing to the incoming picture, drawn into a
// work frame of the outgoing picture's size (an incoming picture of another
// size is placed clipped at the same offsets), the secret exit's arc drawn
// from `scene`. Returns early, with the shell's `window_closed` set, when
// the window is asked to close.
void play_transition(TransitionShell& shell, const TransitionScene& scene, const FrameBuffer& outgoing,
                     const FrameBuffer& incoming, TransitionKind kind, char dir);

// Copies `src` into `dst` with its top-left corner at (x, y), clipped.
void paste_frame(FrameBuffer& dst, const FrameBuffer& src, int x, int y);

}  // namespace quorlix::presentation
