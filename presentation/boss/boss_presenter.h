// Puts a boss-fight frame on the window. A boss arena is one fixed screen:
// the fight's whole frame, already at output scale, goes into the surface's
// main texture, with the lives number drawn into it in the classic look or
// the vector HUD laid over it in the Enhanced look. The presenter also takes
// the scripted screenshots of a fight.
//
// The arena is shown 320 game pixels wide. `BossWidescreen` keeps the
// widescreen record of the arena (margin, canvas width, logical size) that
// the widescreen presentation fills in; until then it is never active and
// every frame takes the 320-wide path. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "enhance/hd_asset_cache.h"
#include "presentation/boss/boss_hud.h"
#include "presentation/boss/boss_ops.h"
#include "presentation/menus/confirm_dialog.h"
#include "presentation/menus/menu.h"
#include "presentation/render/frame.h"
#include "presentation/render/level_surface.h"
#include "presentation/render/texture_present.h"

namespace quorlix::presentation {

class FrameStats;

struct BossWidescreen {
    int margin = 0;  // game pixels, 0..120
    bool active = false;
    int wide_width = 320;
    FrameBuffer canvas;  // the last native frame of the wide native path (the endings' fade reads it)
    LevelSurface* surface = nullptr;
    bool wanted = false;  // the Enhanced look with the "widescreen" aspect
    LogicalDims plain_dims;
    int out_w = 0;
    int out_h = 0;

    BossWidescreen(LevelSurface& surface_in, bool wanted_in, LogicalDims plain);

    // Follows a change of the renderer's output size (nothing unless wanted).
    void rebuild_if_resized();
};

struct BossArenaPresenter {
    const std::vector<std::uint8_t>* clean_bg = nullptr;  // the working arena, HUD cleaned in the HD look
    BossDrawer draw_wide_sprites;                         // the fight's sprites over a wide background
    std::function<bool()> use_native_frame;               // level 4's ride-off builds its own frame
    BossDrawer draw_native_frame;
    BossDrawer draw_native_sprites;
    FrameStats* stats = nullptr;
    const bool* smooth = nullptr;  // the loop's smoothing flag and interpolated player position
    const float* smooth_x = nullptr;
    const float* smooth_y = nullptr;
    LevelSurface* surface = nullptr;
    BossWidescreen* widescreen = nullptr;
    BossHud* hud = nullptr;
    FrameBuffer* frame = nullptr;  // the fight's frame at output scale
    enhance::HdAssetCache* cache = nullptr;

    // The per-tick entry: the fight's frame with the HUD (`show_count`: the
    // lives number), presented when `present_now`.
    void present_any(bool show_count, bool present_now);

    // The 320-wide path.
    void present_frame(bool show_count, bool present_now);

    // The vector HUD in the surface's text overlay over the 320-wide arena;
    // redrawn only when its content changed.
    void hud_overlay(bool show_count);

    // Saves the fight's frame as a picture: as presented (the renderer's
    // output read back), or the frame buffer itself in the classic look.
    // False when the file could not be written.
    bool capture_shot(const std::string& path, bool as_presented);

    // The paused view: the fight drawn by `draw_frame` into a native frame,
    // darkened under the pause menu or its open dialog (bitmap text in the
    // classic look; with the vector font the HUD and the menu text go into
    // the text overlay). The wide-canvas variant comes with the widescreen
    // arena; until then `draw_wide_sprites` is not called. The caller presents.
    void show_pause(const BossDrawer& draw_frame, const BossDrawer& draw_wide_sprites, const Menu& menu,
                    const ConfirmDialog& dialog, const std::vector<formats::Sprite>& glyphs,
                    const formats::Sprite* cursor, const std::vector<formats::Rgb>* cursor_palette);

    // Whether the HUD is the vector one (an HD surface with its font).
    bool vector_hud() const;
};

}  // namespace quorlix::presentation
