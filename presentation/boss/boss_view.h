// The boss fight's presentation on its level surface: the HUD, the
// widescreen record, an HD asset cache for the upscaled arena, the frame the
// fight is drawn into, the screen presenter and text-screen needs of the
// loading screen and the tally, the smooth sub-frame pacing and the arena
// presenter. What is drawn comes with each drawing call as a const scene.
// One view per surface; main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "enhance/hd_asset_cache.h"
#include "presentation/base/game_options.h"
#include "presentation/boss/boss_assets.h"
#include "presentation/boss/boss_fight.h"
#include "presentation/boss/boss_hud.h"
#include "presentation/boss/boss_ops.h"
#include "presentation/boss/boss_presenter.h"
#include "presentation/level/display.h"
#include "presentation/level/smooth_motion.h"
#include "presentation/render/frame.h"
#include "presentation/render/frame_stats.h"
#include "presentation/render/level_surface.h"
#include "presentation/render/screen_presenter.h"
#include "presentation/screens/text_screen.h"

namespace quorlix::presentation {

// How a tick's smooth sub-frames are paced.
struct SmoothPacer {
    bool vsync = false;           // paced by presents on a vsynced renderer, else by the timer
    int subframes = 4;            // sub-frames per tick
    bool explicit_count = false;  // asked for: vsync pacing stops after that many
    int tick_ms = 55;             // the tick's length
    PresentForecast forecast;     // the durations of the last vsync-paced presents
};

// The refresh rate of the window's display; 60 when it cannot be told.
int display_refresh_hz(SDL_Window* window);

// What the loop lends the view, made once per fight; a view rebuilt in
// place gets the same.
struct BossViewDeps {
    const GameOptions& options;
    BossAssets& assets;    // the HD look with a vector font cuts the energy bar out of its working arena
    FrameStats& stats;     // the fight's
    bool smooth = false;   // the loop's smooth flag: vsync is tried for it
    int frame_delay = 55;  // milliseconds per tick and per screen frame
};

// The renderer logical size of a boss surface: none for "stretch", 4:3 for
// "4:3", else the arena's 320x200, times the HD scale of the options.
LogicalDims boss_logical_size(const GameOptions& options);

class BossView {
public:
    // On an HD surface with a vector font the energy bar is cut out of the
    // working arena, whose HUD rows are painted over (the HUD draws them).
    BossView(LevelSurface& surface, const BossViewDeps& deps);
    BossView(const BossView&) = delete;
    BossView& operator=(const BossView&) = delete;

    LevelSurface& surface;
    BossViewDeps deps;
    BossHud hud;
    BossWidescreen widescreen;
    enhance::HdAssetCache cache;
    FrameBuffer frame;
    ScreenPresenter screen;
    TextScreenDeps text_deps;
    SmoothPacer pacer;
    BossArenaPresenter presenter;

    // A render target over the view's frame: HD (the surface's scale, the
    // view's cache and profile) when the surface is HD and the frame is at its
    // scale, else native; smoothed to the player's `drawn` position when active.
    RenderTarget frame_target(const SmoothPos& drawn = {});

    // Whether vector text is on (HD surface with its font).
    bool vector_text() const { return surface.has_vector_text(); }
};

using BossDisplay = Display<BossView, BossViewDeps>;

}  // namespace quorlix::presentation
