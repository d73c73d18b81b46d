// Puts a boss-fight frame on the window. A boss arena is one fixed screen:
// the fight's whole frame, already at output scale, goes into the surface's
// main texture, with the lives number drawn into it in the classic look or
// the vector HUD laid over it in the Enhanced look. The presenter also takes
// the scripted screenshots of a fight.
//
// On a wide window in the Enhanced look the arena fills a wide canvas whose
// margins mirror its edges, fading outwards: natively (widened, then
// upscaled), or in HD over an upscaled wide background of the clean arena,
// built once per margin, scaler and arena content, with only the changed
// sprite rectangles redrawn each tick. `BossWidescreen` tracks the margin
// and the renderer's logical size. What is drawn (the fight, its assets, the
// smooth position) comes with each call as a const scene. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "enhance/hd_asset_cache.h"
#include "presentation/boss/boss_hud.h"
#include "presentation/boss/boss_ops.h"
#include "presentation/boss/boss_scene.h"
#include "presentation/render/dirty_frame.h"
#include "presentation/render/frame.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/level_surface.h"
#include "presentation/render/margin_fill.h"
#include "presentation/render/texture_present.h"
#include "presentation/ui/confirm_dialog.h"
#include "presentation/ui/menu.h"

namespace quorlix::presentation {

class FrameStats;

struct BossWidescreen {
    int margin = 0;  // game pixels, 0..120
    bool active = false;
    int wide_width = 320;
    FrameBuffer canvas;  // the last native frame of the wide native path (the endings' fade reads it)
    LevelSurface& surface;
    bool wanted = false;  // the Enhanced look with the "widescreen" aspect
    LogicalDims plain_dims;
    int out_w = 0;
    int out_h = 0;

    BossWidescreen(LevelSurface& surface_in, bool wanted_in, LogicalDims plain);

    // Follows a change of the renderer's output size (nothing unless wanted).
    void rebuild_if_resized();
    // While active: the renderer's logical size (and the overlay's) becomes the wide canvas.
    void use_wide_logical();

private:
    void compute();
};

// How the arena's margins are filled: its own edges mirrored, fading to a
// tenth at the outer edge.
MarginFill boss_margin_fill();

class BossArenaPresenter {
public:
    // Borrows the view's surface, widescreen record, HUD, frame (the fight's
    // frame at output scale), HD asset cache and the fight's statistics.
    BossArenaPresenter(LevelSurface& surface, BossWidescreen& widescreen, const BossHud& hud,
                       FrameBuffer& frame, enhance::HdAssetCache& cache, FrameStats& stats);
    BossArenaPresenter(const BossArenaPresenter&) = delete;
    BossArenaPresenter& operator=(const BossArenaPresenter&) = delete;

    // The per-tick entry: the fight's frame with the HUD (`show_count`: the
    // lives number), presented when `present_now`. On the wide canvas the
    // scene's sprites are drawn over the wide background (level 4's ride-off
    // builds its own native frame).
    void present_any(const BossScene& scene, bool show_count, bool present_now);

    // The 320-wide path.
    void present_frame(const BossScene& scene, bool show_count, bool present_now);

    // The wide native path: a native 320x200 frame widened and upscaled.
    void present_wide_native(const BossScene& scene, const FrameBuffer& native, bool show_count,
                             bool present_now, bool draw_hud);

    // Saves the fight's frame as a picture: as presented (the renderer's
    // output read back), or the frame buffer itself in the classic look.
    // False when the file could not be written. With `stage` the file is
    // held there until the run ends.
    ImageSave capture_shot(const BossScene& scene, const std::string& path, bool as_presented,
                           prepare::StagedFiles* stage = nullptr);

    // The paused view: the scene's frame drawn into a native frame, darkened
    // under the pause menu or its open dialog (the assets' bitmap text in the
    // classic look; with the vector font the HUD and the menu text go into
    // the text overlay). On the wide canvas the clean arena is widened and the
    // scene's sprites drawn over it. The caller presents.
    void show_pause(const BossScene& scene, const Menu& menu, const ConfirmDialog& dialog,
                    const formats::Sprite* cursor, const std::vector<formats::Rgb>* cursor_palette);

    // Whether the HUD is the vector one (an HD surface with its font).
    bool vector_hud() const;

    // How often the upscaled wide background was built.
    std::uint64_t wide_bg_builds() const { return wide_bg_builds_; }

private:
    // The sprites of `draw` over the cached HD wide background; and that HD
    // picture built without showing it.
    void present_wide_hd(const BossScene& scene, BossDraw draw, bool show_count, bool present_now);
    std::vector<std::uint8_t> build_wide_hd(const BossScene& scene, BossDraw draw, bool show_count);
    // Keeps the upscaled wide background in step with the margin, the
    // scaler, the live arena and (without vector text) the lives shown.
    void ensure_bg_hd(const BossScene& scene, bool show_count);
    void show_wide_up(const BossScene& scene, std::vector<std::uint8_t>& pixels, bool show_count,
                      bool present_now, bool draw_hud, const std::vector<DirtyRect>* rects, const void* key);
    void hud_overlay_wide(const BossScene& scene, bool show_count);
    // A wide HD render target over `pixels`, smoothed as the scene is.
    RenderTarget wide_target(const BossScene& scene, std::uint8_t* pixels) const;
    bool wide_ready() const;

    // The vector HUD in the surface's text overlay over the 320-wide arena;
    // redrawn only when its content changed.
    void hud_overlay(const BossScene& scene, bool show_count);

    LevelSurface& surface_;
    BossWidescreen& widescreen_;
    const BossHud& hud_;
    FrameBuffer& frame_;
    enhance::HdAssetCache& cache_;
    FrameStats& stats_;
    std::vector<std::uint8_t> wide_bg_;  // the upscaled wide background of the clean arena
    int wide_bg_margin_ = -1;
    std::string wide_bg_scaler_;
    std::uint64_t wide_bg_content_ = 0;  // what the live arena (and the classic lives) showed
    std::uint64_t wide_bg_builds_ = 0;
    DirtyFrame dirty_;
};

}  // namespace quorlix::presentation
