// Putting a level frame on the game window. The frame presenter owns no
// window: it is made over the level's surface, its widescreen link and its
// decor (HUD, cheat picker, banner), and each call is handed what it draws
// this frame as a `LevelFrameView`. Paths:
// - `present`: upload the whole frame (upscaled as needed, with the enhanced
//   HUD bars), show it, draw the vector-text overlay, present;
// - `present_steady`: for HD frames drawn over an unchanged static
//   background, upload only the rectangles that changed;
// - `present_paused`: the frozen level with what the pause shows (its menu
//   or a confirm dialog) over it, through the full path.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/state.h"
#include "enhance/canvas.h"
#include "enhance/enhanced_hud.h"
#include "enhance/hd_asset_cache.h"
#include "formats/mat.h"
#include "presentation/render/dirty_rects.h"
#include "presentation/render/frame.h"
#include "presentation/render/level_render_assets.h"
#include "presentation/render/level_surface.h"

namespace quorlix::enhance {
class HdText;
}  // namespace quorlix::enhance

namespace quorlix::presentation {

// What the level view draws with a presented frame, from floors above this
// one: the classic HUD, the power-up cheat picker and the level's banner.
class FrameDecor {
public:
    virtual ~FrameDecor() = default;
    // The classic HUD onto `frame`; with `vector` it leaves the HUD texts out.
    virtual void draw_hud(FrameBuffer& frame, const core::SystemsState& state,
                          const std::vector<formats::Sprite>& glyphs, const std::vector<formats::Sprite>& objects,
                          const std::vector<formats::Rgb>& palette, bool vector) = 0;
    // The cheat picker shows over the level.
    virtual bool picker_open() const = 0;
    virtual void draw_picker_native(FrameBuffer& frame) = 0;
    virtual void draw_picker_vector(enhance::Canvas canvas) = 0;
    // The level's vector-text overlays (the banner) off the wide canvas.
    virtual void draw_level_overlays(enhance::Canvas canvas) = 0;
};

// What the frame presenter asks of the level's widescreen presenter, which
// implements it; while the link says inactive the frame fills the whole
// output.
class WidescreenLink {
public:
    virtual ~WidescreenLink() = default;
    // The wide canvas is in use.
    virtual bool is_active() const = 0;
    // Game pixels on each side.
    virtual int margin_pixels() const = 0;
    // Follows window size changes before a present.
    virtual void sync_output() = 0;
    // Content key of the HUD text overlay of a frame; 0 redraws it every time.
    virtual std::uint64_t frame_overlay_key(const enhance::EnhancedHudLayout& layout) const = 0;
    // The HUD texts over a canvas that spans the wide canvas, then the level's overlays.
    virtual void draw_wide_hud_text(enhance::Canvas canvas, const enhance::EnhancedHudLayout& layout) = 0;
    // Widens the frozen screen into `canvas` as a running frame is made: the
    // margins of the current screen composed from `background` (the screen
    // without its sprites), then the sprites of `state` and of the margins
    // over the whole canvas. False (the margins are not shown) leaves
    // `canvas` alone, and the caller draws the sprites into its own frame.
    virtual bool widen_paused(const FrameBuffer& background, const core::SystemsState& state,
                              FrameBuffer& canvas) = 0;

    int link_canvas_width() const { return 320 + 2 * margin_pixels(); }
};

// The overlay key of a HUD layout off the wide canvas: its texts folded with
// the view's value; 0 when the value is 0, else never 0.
std::uint64_t hud_overlay_key(const enhance::EnhancedHudLayout& layout, std::uint64_t value);

// Where a scene played inside the level tick shows its frames: the level's
// view, through its frame presenter (or a test's recorder).
class LevelFrameSink {
public:
    virtual ~LevelFrameSink() = default;
    // Shows one frame, with the enhanced HUD layout when asked; `present_now`
    // false leaves the picture in the renderer.
    virtual void present(FrameBuffer& frame, bool with_hud, bool present_now) = 0;
    // The classic HUD of `shown` onto a frame of the level, as the frame
    // presenter's `draw_hud_for` draws it; a recorder draws none.
    virtual void draw_level_hud(FrameBuffer& /*frame*/, const core::SystemsState& /*shown*/) {}
    // The surface the frames go to; a recorder has none, and scenes then draw
    // at the native size without the HD cache.
    virtual LevelSurface* level_surface() { return nullptr; }
};

// What one present draws from: the state shown (its HUD, or the frozen
// level under a pause), the level's drawable data and its glyph font
// (index = character code - 32). Each is read for the call only.
struct LevelFrameView {
    const core::SystemsState& state;
    const LevelRenderAssets& assets;
    const std::vector<formats::Sprite>& glyphs;
};

// The part of the overlay canvas that shows the 320x200 game area.
struct GameArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const GameArea&) const = default;
};

// What a pause shows over the frozen level (its menu or a dialog), drawn by
// the frame presenter without knowing what it is.
class PausedOverlay {
public:
    virtual ~PausedOverlay() = default;
    // Something shows over the level.
    virtual bool open() const = 0;
    // Onto the native frame, in `glyphs` (as glyph text when `glyph_text`,
    // else leaving the texts to `draw_vector`), with the level's sprites
    // and palette.
    virtual void draw_native(FrameBuffer& frame, const std::vector<formats::Sprite>& glyphs, bool glyph_text,
                             const LevelRenderAssets& assets) const = 0;
    // As vector text over the overlay canvas, within the game area.
    virtual void draw_vector(enhance::Canvas canvas, enhance::HdText& text, const GameArea& area) const = 0;
};

// The game area fitted into a canvas with the aspect of the logical size
// (whole canvas when that is not positive), narrowed to the 320-wide centre
// of a wide canvas when widescreen is active.
GameArea fit_game_area(int canvas_width, int canvas_height, LogicalDims target, bool wide, int scale,
                       int margin);

// The overlay key folded with the overlay-target size and the widescreen
// state; a result of 0 becomes 1.
std::uint64_t fold_overlay_key(std::uint64_t key, LogicalDims target, bool wide);

// offset + value * fitted / units, rounded by adding 0.5 and truncating.
int scale_to_area(int offset, int value, int fitted, int units);

// The vector HUD's cap height in canvas pixels for an area of the canvas
// that shows `across` game pixels by 200: 8 game pixels at the smaller of
// the area's two scales, at least 1. A picture stretched wider than its
// shape would otherwise get letters taller than the rows they sit on, the
// top row cut off at the window's edge and the two rows overlapping.
int hud_text_px(int area_width, int area_height, int across);

// The layout's boxes and bar fills as output rectangles of a frame
// `width` by `height`: game pixels shifted right by `margin`, times `scale`,
// clamped to the frame; `out` is cleared first.
void hud_dirty_rects(const enhance::EnhancedHudLayout& layout, int scale, int margin, int width, int height,
                     std::vector<DirtyRect>& out);

// The services are the level view's and outlive the presenter: the surface
// it uploads through, the widescreen presenter (an inactive link without
// widescreen), the decor drawn with a frame, the level's HD cache and the
// script's pending screenshot path (emptied once the shot is taken).
class FramePresenter {
public:
    FramePresenter(LevelSurface& surface, WidescreenLink& widescreen, FrameDecor& decor,
                   enhance::HdAssetCache& cache, std::string& pending_shot);
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // The classic HUD of `view.state` onto the frame (and, classic, the
    // quicksave toast); on an HD surface into the scratch layer, with the
    // level-start sign on the frame when there is no vector font.
    void draw_hud_for(const LevelFrameView& view, FrameBuffer& frame);
    // Whether `draw_hud_for` draws the game's HUD (which keeps the food
    // count in its bar's range, see systems::clamp_food_to_hud).
    static bool shows_hud(const LevelFrameView& view) { return !view.glyphs.empty(); }
    // The HD surface's native HUD layer `draw_hud_for` draws into.
    const FrameBuffer& hud_layer() const { return scratch_; }

    // The full path, the enhanced HUD laid out from `view.state`;
    // `present_now` false leaves the picture in the renderer.
    void present(const LevelFrameView& view, FrameBuffer& frame, bool with_hud, bool present_now);

    // The steady path. On return `blit_log` holds the previous frame's log,
    // which the caller clears before drawing the next frame; `key` names the
    // background the scene was drawn on.
    void present_steady(const LevelFrameView& view, FrameBuffer& frame, std::vector<BlitRecord>& blit_log,
                        std::uint64_t key);

    // The steady path for a frame its owner composed over the unchanged
    // static background: `region` is what changed since the frame's previous
    // present (the layout's HUD boxes included), null when it was composed
    // whole. Draws the HUD bars of `layout` onto the frame first.
    void present_composed(FrameBuffer& frame, const std::vector<DirtyRect>* region,
                          const std::optional<enhance::EnhancedHudLayout>& layout);

    // The frozen level of `view` with what the pause shows over it; a
    // non-empty shot path receives the presented picture.
    void present_paused(const LevelFrameView& view, const PausedOverlay& overlay, const std::string* shot);

    // Frame to texture; true when a wide canvas went into the wide texture.
    bool upload(FrameBuffer& frame, const enhance::EnhancedHudLayout* layout);

    // What `present_paused` puts over the frozen frame.
    // bundle: one call's arguments; `shot` is that call's optional screenshot path
    struct PausedFrame {
        const PausedOverlay& overlay;
        const std::string* shot;  // the picture is written here when not null
    };

    // Texture to window, the overlay (with the pause's menu or dialog when
    // `paused` is given), the screenshot (taken before presenting) and, with
    // `present_now`, the present.
    void finish(bool wide_uploaded, const enhance::EnhancedHudLayout* layout, bool present_now,
                const PausedFrame* paused = nullptr);

private:
    bool wide_active() const { return widescreen_.is_active(); }
    int wide_margin() const { return widescreen_.margin_pixels(); }
    void present_frame(const LevelFrameView& view, FrameBuffer& frame, bool with_hud, bool present_now,
                       const PausedFrame* paused);
    void draw_overlay(const enhance::EnhancedHudLayout* layout, bool picker, const PausedFrame* paused,
                      std::uint64_t key, bool wide);

    LevelSurface& surface_;
    WidescreenLink& widescreen_;
    FrameDecor& decor_;
    enhance::HdAssetCache& cache_;
    std::string& pending_shot_;
    FrameBuffer scratch_ = make_frame(320, 200);  // the HD surface's native HUD layer
    BlitDiff diff_;
    std::uint64_t previous_key_ = 0;
    bool have_previous_ = false;
    std::vector<DirtyRect> hud_rects_;
};

}  // namespace quorlix::presentation
