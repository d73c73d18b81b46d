// How a platform level is shown, kept by the level loop in a `Display`
// (display.h) for the whole run of a level. `LevelView` wires the level frame, the
// banner, the frame presenter, the tick renderer, the screen presenter and
// the pending transition into one bundle; nothing of it survives a rebuild.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "enhance/banner.h"
#include "presentation/base/game_options.h"
#include "presentation/diagnostics/report_form.h"
#include "presentation/level/display.h"
#include "presentation/level/level_fx.h"
#include "presentation/level/level_hooks.h"
#include "presentation/level/loaded.h"
#include "presentation/level/smooth_motion.h"
#include "presentation/level/tick_render.h"
#include "presentation/render/frame.h"
#include "presentation/render/frame_presenter.h"
#include "presentation/render/level_surface.h"
#include "presentation/render/screen_presenter.h"
#include "presentation/render/sprite_warm.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/widescreen_presenter.h"
#include "presentation/screens/text_screen.h"
#include "presentation/screens/transition_state.h"
#include "presentation/screens/trunk_descent.h"
#include "presentation/ui/cheat_picker.h"
#include "presentation/ui/session_link.h"

namespace quorlix::presentation {

// Whether something covers the level: the pause menu, the bug-report form
// or the cheat picker. The level's banner waits under it.
class LevelCover {
public:
    virtual ~LevelCover() = default;
    virtual bool overlay_open() const = 0;
};

// What the level loop hands to its view; all of it the loop's, outliving
// every view the display rebuilds from it.
struct LevelViewDeps {
    GameOptions& options;
    Loaded& loaded;
    LevelFx& fx;
    LevelDiag& diag;
    CheatPicker& picker;
    const LevelCover& cover;
    int frame_ms = 55;
    const Clock& clock = sdl_clock();  // the sub-frames' pacing
};

// The view is the widescreen presenter's level (the level's other screens,
// effects and banner on the wide canvas), the frame presenter's decor (the
// HUD, the cheat picker and the banner over a frame), and the frame sink of
// the scenes played inside the level tick, which it hands to the frame
// presenter with the level's frame view.
class LevelView final : public LevelFrameSink, private WideLevel, private FrameDecor {
public:
    LevelView(LevelSurface& surface, const LevelViewDeps& deps);
    LevelView(const LevelView&) = delete;
    LevelView& operator=(const LevelView&) = delete;

    LevelSurface& surface;
    LevelViewDeps deps;
    WidescreenPresenter wide;
    FrameBuffer frame;
    enhance::BannerPresenter banner;
    FramePresenter presenter;
    TickRender tick;
    ScreenPresenter screen;
    TextScreenDeps text_deps;
    TransitionState transition;

    // The level's frame with its HUD (see LevelFrameSink).
    void present(FrameBuffer& frame, bool with_hud, bool present_now) override;
    void draw_level_hud(FrameBuffer& frame, const core::SystemsState& shown) override;
    LevelSurface* level_surface() override { return &surface; }
    // The frozen level with what the pause shows over it (see
    // FramePresenter::present_paused).
    void present_paused(const PausedOverlay& overlay, const std::string* shot);

    // The level-3 trunk descent as this view shows it.
    TrunkDescentScene descent();
    // What the view mixes into the key by which the vector-text overlay is
    // reused: 0 (redraw every frame) while a banner is showing.
    std::uint64_t overlay_value();
    // The bug-report form's frozen scene, no HUD; `god` is the loop's
    // god-mode setting, shown in the copy of the state it is drawn from.
    void redraw_frozen(FrameBuffer& native, bool god) const;
    void present_frozen(const FrameBuffer& native);
    // The form's menu over the level: its font and cursor.
    FormLook form_look() const;
    // Writes the bug report of a platform level for the frozen `frame`; its
    // folder, empty when it could not be written.
    std::string write_report(Loaded& level, const FrameBuffer& frame, const BugAnnotations& answers,
                             int display_level, int internal_level);
    // Puts the level's HD sprites, warmed on their own thread since the view
    // was made, into the level's HD cache; waits for them when they are not
    // ready yet. Due before anything draws through that cache.
    void finish_sprite_warm();

private:
    const core::SystemsState& state() const override;
    const LevelRenderAssets& assets() const override;
    const systems::MarginMonsters& margin_monsters() const override;
    void margins_opened() override;
    enhance::HdAssetCache& hd_cache() override;
    BgCaches* backgrounds() override;
    int level_number() const override;
    int screen_count() const override;
    bool picture_background() const override;
    void render_screen(int screen, FrameBuffer& out, LevelRenderAssets* keep,
                       const std::vector<LevelRenderAssets::TileDraw>* extra, bool live_entities,
                       bool post_monsters) override;
    void draw_effects(RenderTarget& target) override;
    void draw_overlays(enhance::Canvas canvas) override;
    std::uint64_t overlay_salt() override { return overlay_value(); }

    void draw_hud(FrameBuffer& frame, const core::SystemsState& state, const std::vector<formats::Sprite>& glyphs,
                  const std::vector<formats::Sprite>& objects, const std::vector<formats::Rgb>& palette,
                  bool vector) override;
    bool picker_open() const override;
    void draw_picker_native(FrameBuffer& frame) override;
    void draw_picker_vector(enhance::Canvas canvas) override;
    void draw_level_overlays(enhance::Canvas canvas) override { draw_overlays(canvas); }

    std::unique_ptr<BackgroundSpriteWarm> sprite_warm_;  // last: its thread stops first
};

using LevelDisplay = Display<LevelView, LevelViewDeps>;

}  // namespace quorlix::presentation
