// A platform level on a wide window. In the Enhanced look with the aspect
// "widescreen" the level is shown on a canvas of (320 + 2m) x 200 game
// pixels: the game picture in the middle, and in each side margin what lies
// beyond the screen edge: the neighbouring screen (its background, tiles and
// animated monsters), the tiles that cross the seam, or a fill where there
// is no neighbour (`compose_widescreen`).
//
// `WidescreenPresenter` keeps that state for one level view: the margin and
// the renderer's logical size in step with the window and the aspect
// setting, the neighbour screens rendered once per screen change, the margin
// monsters placed at their posts (the turn walks them), the warming of the
// upscaled wide background. It presents level frames on the wide canvas (a
// native path, and an HD path that draws over the cached upscaled background
// and uploads only what changed), widens and presents the frames of the
// screen transitions, and answers the frame presenter as its `WidescreenLink`.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/entity.h"
#include "core/state.h"
#include "enhance/canvas.h"
#include "enhance/enhanced_hud.h"
#include "enhance/hd_asset_cache.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/dirty_frame.h"
#include "presentation/render/frame.h"
#include "presentation/render/frame_presenter.h"
#include "presentation/render/level_render_assets.h"
#include "presentation/render/level_surface.h"
#include "presentation/render/margin_fill.h"
#include "systems/margin_monsters.h"

namespace quorlix::presentation {

class FrameStats;

// What the widescreen presenter shows of its level: the level's facts, its
// other screens drawn on demand, and what the level view draws over the wide
// canvas. The level view implements it.
class WideLevel {
public:
    virtual ~WideLevel() = default;
    virtual const core::SystemsState& state() const = 0;
    // The bound screen's.
    virtual const LevelRenderAssets& assets() const = 0;
    // The run's, placed and walked by it; drawn here.
    virtual const systems::MarginMonsters& margin_monsters() const = 0;
    // The wide canvas has just opened its margins: the run places its margin
    // monsters, as it does when a screen change ends.
    virtual void margins_opened() = 0;
    virtual enhance::HdAssetCache& hd_cache() = 0;
    // The run's upscaled backgrounds; none makes them anew, unwarmed.
    virtual BgCaches* backgrounds() = 0;
    // Internal level 1 to 7.
    virtual int level_number() const = 0;
    // Screens of the level's tile table.
    virtual int screen_count() const = 0;
    // The level shows its background picture.
    virtual bool picture_background() const = 0;
    // Draws another screen of the level into a 320x200 frame (`keep` gets
    // its tile list and prefix count; the extra tiles go in after the
    // prefix); the two flags ask for the stored entities and the monsters at
    // their posts.
    virtual void render_screen(int screen, FrameBuffer& out, LevelRenderAssets* keep,
                               const std::vector<LevelRenderAssets::TileDraw>* extra, bool live_entities,
                               bool post_monsters) = 0;
    // The level's effects over a frame.
    virtual void draw_effects(RenderTarget& target) = 0;
    // The level's vector-text overlays (the banner) over the overlay canvas.
    virtual void draw_overlays(enhance::Canvas canvas) = 0;
    // Mixed into the HUD overlay's content key; 0 forbids reusing the overlay.
    virtual std::uint64_t overlay_salt() = 0;
};

// What a wide present draws: the state (or a smooth sub-frame's view of it,
// with the things that move placed between two ticks) and the player's
// in-between position.
// A developer overlay over the game picture of the wide canvas, drawn last.
// bundle: one developer overlay, a callback made for one present and dropped after it
struct WideOverlay {
    // Draws onto the canvas at `scale` output pixels a game pixel, the game
    // picture starting `x_offset` output pixels from the left. A callback: one
    // developer overlay, made for one present and dropped after it.
    std::function<void(FrameBuffer& canvas, int scale, int x_offset)> draw;
    // The game rows it may draw into, [top, bottom) across the game picture.
    int top = 0;
    int bottom = 0;
};

// bundle: a value for one present; no developer overlay is none
struct WideScene {
    const core::SystemsState& state;
    bool smooth = false;
    float player_x = 0.0F;
    float player_y = 0.0F;
    const WideOverlay* overlay = nullptr;
};

// The margin message printed when a widescreen look gets no margins.
void print_no_margins_message(int width, int height);

// bundle: `stats` is the level's, lent once the level's view has made them
class WidescreenPresenter final : public WidescreenLink {
public:
    // `aspect` is the options' aspect, read at every sync.
    WidescreenPresenter(LevelSurface& surface, const std::string& aspect, WideLevel& level);
    WidescreenPresenter(const WidescreenPresenter&) = delete;
    WidescreenPresenter& operator=(const WidescreenPresenter&) = delete;

    FrameStats* stats = nullptr;
    LevelSurface& surface;
    const std::string& aspect;
    WideLevel& level;
    int out_w = 0;  // renderer output size seen at the last sync; -1 forces a recomputation
    int out_h = 0;
    std::string aspect_seen;
    int margin = 0;  // game pixels, 0 to 120
    bool told = false;
    bool active = false;
    int canvas_width = 320;
    FrameBuffer left_frame;
    FrameBuffer right_frame;
    bool has_left = false;
    bool has_right = false;
    int left_screen = -1;
    int right_screen = -1;
    std::vector<LevelRenderAssets::TileDraw> left_seam_tiles;   // the left neighbour's, over its right edge
    std::vector<LevelRenderAssets::TileDraw> right_seam_tiles;  // the right neighbour's, over its left edge
    std::vector<LevelRenderAssets::TileDraw> left_bridges;      // in the left neighbour's coordinates
    std::vector<LevelRenderAssets::TileDraw> right_bridges;     // in the right neighbour's coordinates
    std::uint64_t cache_generation = 0;
    std::unique_ptr<WideBgWarmer> warmer;
    DirtyFrame frame;
    std::vector<DirtyRect> hud_rects;
    FrameBuffer backdrop;  // the level's picture as RGBA
    bool has_backdrop = false;

    // The wide canvas shows the margins of the current screen.
    bool shows_margins() const;
    // The backdrop as the margin fill's source, when the level shows its picture.
    const FrameBuffer* fill_backdrop() const;
    // The seam lists as the wide background takes them.
    SeamTiles seams() const;
    // What the wide background of the current screen is composed from.
    WidePeek peek() const;

    // Margin and logical size in step with the aspect setting and the window.
    void sync_output() override;
    // Renders the neighbour screens of the current screen (after each screen change).
    void update_cache();
    // (Re)starts the warming of the current screen's upscaled wide background.
    void start_bg_warm();
    // Converts the level's picture into the backdrop (when the level shows it).
    void load_backdrop();

    // Transitions: the frame in the middle of black sides, or of the native
    // wide static background with the seams redrawn.
    void wrap_wide_bezel(const FrameBuffer& frame, std::vector<std::uint8_t>& out) const;
    // `state` is what the frame was drawn from (the level's own when not given).
    void wrap_wide_static(const FrameBuffer& frame, std::vector<std::uint8_t>& out);
    void wrap_wide_static(const FrameBuffer& frame, std::vector<std::uint8_t>& out,
                          const core::SystemsState& state);
    // Draws the neighbour tiles that reach over the game picture, then the
    // current screen's tiles (and the entities of `state`) in front of them again.
    void reapply_seam_bands(std::vector<std::uint8_t>& canvas, bool with_entities, bool with_player);
    void reapply_seam_bands(std::vector<std::uint8_t>& canvas, bool with_entities, bool with_player,
                            const core::SystemsState& state);
    // Uploads, shows and (with `present_now`) presents one wide transition canvas.
    void present_transition(std::span<std::uint8_t> canvas, bool with_hud, bool upscaled, bool present_now);
    // The same for an upscaled canvas that stays as it is, read from `pixels`
    // in rows of `pitch` pixels, with the HUD: only the rows the HUD's bars
    // reach are copied (into `band`), or all of it (into `whole`) where the
    // picture cannot go straight to the window.
    void present_transition_view(const std::uint8_t* pixels, int pitch, std::vector<std::uint8_t>& band,
                                 std::vector<std::uint8_t>& whole);

    // Presents the current level state on the wide canvas; `behind` is drawn
    // between the background and the tiles (the fluid bubbles).
    void present(const BackgroundHook& behind, bool present_now);
    // The same for `scene`: a smooth sub-frame's view of the state.
    void present(const BackgroundHook& behind, bool present_now, const WideScene& scene);
    // The sprites of the current screen and of the margins.
    void draw_wide_foreground(RenderTarget& target, const core::SystemsState& state);
    // Content key of the HUD text overlay; 0 redraws it every time.
    std::uint64_t overlay_key(const enhance::EnhancedHudLayout& layout, int a, int b) const;
    void show_wide_with_hud(const enhance::EnhancedHudLayout* layout);
    // The HUD's vector text over what was shown.
    void show_hud_text(const enhance::EnhancedHudLayout* layout);
    // Presents the renderer.
    void flip();

    // The frame presenter's view: the link's questions.
    bool is_active() const override { return active; }
    int margin_pixels() const override { return margin; }
    // Off the wide canvas the key still lets an unchanged HUD keep its drawn overlay.
    std::uint64_t frame_overlay_key(const enhance::EnhancedHudLayout& layout) const override;
    void draw_wide_hud_text(enhance::Canvas canvas, const enhance::EnhancedHudLayout& layout) override;
    // The frozen screen widened for the paused path as a running frame is
    // composed; false when the current screen's margins are not shown.
    bool widen_paused(const FrameBuffer& background, const core::SystemsState& state,
                      FrameBuffer& canvas) override;

private:
    void present_native(const BackgroundHook& behind, const enhance::EnhancedHudLayout* layout,
                        const WideScene& scene);
    void present_fast(const BackgroundHook& behind, const enhance::EnhancedHudLayout* layout,
                      const WideScene& scene);
    void set_clips(RenderTarget& target, int t, const core::SystemsState& state) const;
    void set_logical(int width, int height);
    // `present_transition`; `noted` when the present was already counted.
    void present_canvas(std::span<std::uint8_t> canvas, bool with_hud, bool upscaled, bool present_now,
                        bool noted);
    MarginFill frame_fill() const;
};

}  // namespace quorlix::presentation
