// Draws and presents one tick of a platform level. With smooth motion the
// tick is presented as several sub-frames, each drawn from a copy of the
// state with the moving things placed between where they were at the start
// and where they are at the end of the tick; the state itself is only read.
// Between presents it upscales
// the static backgrounds of the neighbouring screens ahead of need.
//
// The level loop calls `compose`, `advance_once` and `present` once per tick,
// in that order, after the turn ended the tick, with the screen transition
// between the last two. The drawing only reads the game state; the tick's
// own picture shows the counters the turn's end stepped as they stood before
// (systems::ShownCounters).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "enhance/banner.h"
#include "presentation/base/game_options.h"
#include "presentation/level/level_fx.h"
#include "presentation/level/level_hooks.h"
#include "presentation/level/loaded.h"
#include "presentation/level/prev_frame.h"
#include "presentation/level/smooth_motion.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/dirty_frame.h"
#include "presentation/render/frame.h"
#include "presentation/render/frame_presenter.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/level_surface.h"
#include "presentation/render/widescreen_presenter.h"
#include "systems/level_run.h"

namespace quorlix::presentation {

struct TickRender {
    // All of it the level view's, which draws through this renderer for the
    // whole level: the frame is the view's level frame. The sub-frames are
    // paced on `clock`.
    TickRender(Loaded& loaded, LevelSurface& surface, FrameBuffer& frame, LevelFx& fx,
               WidescreenPresenter& wide, FramePresenter& presenter, LevelDiag& diag,
               const GameOptions& options, const Clock& clock);
    TickRender(const TickRender&) = delete;
    TickRender& operator=(const TickRender&) = delete;

    Loaded& loaded;
    LevelSurface& surface;
    FrameBuffer& frame;
    LevelFx& fx;
    WidescreenPresenter& wide;
    FramePresenter& presenter;
    LevelDiag& diag;
    const GameOptions& options;
    const Clock& clock;
    int scale = 1;
    bool vsync = false;               // sub-frames paced by the renderer's vsync
    int subframes = 4;                // per tick in timer pacing, 1 to 12
    bool explicit_subframes = false;  // the count was asked for, not taken from the refresh rate
    int frame_ms = 55;
    // The durations of the last vsync-paced presents, carried from tick to tick.
    PresentForecast forecast;
    std::vector<BlitRecord> blit_log;
    std::uint64_t compose_start = 0;
    double warm_ms = 0.0;
    std::unique_ptr<StaticBgWarmer> warmer;
    int warm_screen = -1;
    float smooth_x = 0.0F;
    float smooth_y = 0.0F;
    // Steady HD frames are composed over the cached static background,
    // redrawing only what changed since the frame's previous composition.
    DirtyFrame composer;
    bool frame_is_composers = false;  // the frame holds the composer's last result
    // What changed in the frame since it was last presented: the composer's
    // regions since then, or the whole frame.
    std::vector<DirtyRect> unpresented;
    bool unpresented_whole = true;
    bool steady_composed = false;  // the frame about to be presented came from the composer
    std::optional<enhance::EnhancedHudLayout> steady_layout;
    std::vector<DirtyRect> hud_extras;
    // The base under an extra background pass (picture or fill and top
    // strip, no tiles), kept while its key holds.
    std::vector<std::uint8_t> base_pixels;
    std::uint64_t base_key = 0;
    // While the wide canvas is shown the 4:3 frame is not drawn; what it
    // would have been drawn from is kept, and `ensure_frame` draws it.
    // bundle: a copy of one frame's inputs, its background pass among them.
    struct PendingFrame {
        core::SystemsState state;
        LevelFx fx;
        BackgroundHook hook;  // reads the level's bubbles: drawn before the next turn
        bool smooth = false;
        float player_x = 0.0F;
        float player_y = 0.0F;
    };
    std::optional<PendingFrame> pending;
    // The state as the tick's own picture shows it, when that differs.
    core::SystemsState shown_scratch;
    // The state as the current smooth sub-frame shows it.
    core::SystemsState subframe_view;
    // The performance figures over the wide canvas's game picture.
    WideOverlay wide_perf;

    // Draws the level frame for the end of the tick, with the counters as
    // `shown`; `fn` is the background's extra pass (the bubbles) or empty.
    void compose(const BackgroundHook& fn, const systems::ShownCounters& shown);
    // Once per tick: the smoke tail and the HUD, with the level-start sign as
    // `shown`.
    void advance_once(const systems::ShownCounters& shown);
    // Presents the tick drawn from `shown` (the level's state, or a copy
    // that shows a little more; sub-frames with smooth motion, with vsync
    // pacing as many as end by `deadline_ms`, the tick's deadline on the
    // high-resolution counter in milliseconds); true when vsync-paced
    // sub-frames filled the tick.
    bool present(const core::SystemsState& shown, const PrevFrame& prev, const BackgroundHook& fn,
                 bool bubbles, int tick_no, double deadline_ms);
    void present_frame(const BackgroundHook& fn);
    // The same with the wide canvas drawn from `scene` (a sub-frame's view).
    void present_frame(const BackgroundHook& fn, const WideScene& scene);
    // Saves the current frame as a picture: what the renderer shows when HD
    // (or wide), else the frame itself. With `stage` the file is held there
    // until the run ends.
    ImageSave capture_shot(const std::string& path, bool hd, SDL_Renderer* renderer, const BackgroundHook& fn,
                           prepare::StagedFiles* stage = nullptr);
    // Upscales part of a neighbouring screen's background when the tick has
    // time left before `deadline_ms`.
    void warm_ahead(double deadline_ms);
    // Draws the level frame now when its drawing was put off (the wide
    // canvas was shown instead): whatever reads the frame calls this first.
    void ensure_frame();

    // Smooth motion is on and the run is not a headless capture.
    bool smooth() const;

private:
    RenderTarget target();
    // Vector text, a frame of the HD width and no debug overlay: what both the
    // partial composition and the deferred frame need.
    bool partial_paths_allowed() const;
    // Whether the frame goes the steady way: HD with vector text, no debug
    // overlay, not on the wide canvas, and no top rows rebuilt over an extra
    // background pass.
    bool steady(const BackgroundHook& fn) const;
    // Draws the frame over the cached static background (or, with an extra
    // pass, over the cached base, the pass and the tiles drawn as part of
    // the scene); `t` carries the smooth placement.
    void compose_steady(const RenderTarget& t, const BackgroundHook& fn, const core::SystemsState& state);
    // Whether the frame's drawing may be put off: the wide canvas shows the
    // screen and no debug overlay draws into the frame.
    bool deferrable() const;
    // Draws the frame of `state` through `t` (whole, or steady), or puts it off.
    void draw_frame(RenderTarget& t, const BackgroundHook& fn, const core::SystemsState& state);
    void draw_subframe(int i, float t, bool snap, bool bubbles, const LogicPositions& end,
                       const BackgroundHook& fn, int tick_no);
    void draw_debug_overlays(const core::SystemsState& state);
    // The developer overlay the wide canvas takes, or none.
    const WideOverlay* wide_overlay();
    bool wide_shows_screen() const;
};

}  // namespace quorlix::presentation
