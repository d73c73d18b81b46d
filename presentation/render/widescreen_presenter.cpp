/*
 * Keeps the wide canvas in step with the window, the aspect setting and the current screen.
 * `sync_output` derives the margin, and from it the canvas width and logical size; when the
 * margins open it also loads the backdrop and the neighbours. `update_cache` renders the neighbour
 * screens and collects the tiles that cross each seam, and has to run after every screen change.
 * `peek` and `frame_fill` hand that state to the background composer, the warmer and the paused
 * frame. Each rebuild raises a generation number, which keeps backgrounds made from older
 * neighbours from being used again.
 */
#include "presentation/render/widescreen_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "presentation/base/failure.h"
#include "presentation/render/screen_tiles.h"
#include "presentation/render/sprite_blit.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/ws_rules.h"

namespace quorlix::presentation {

namespace {

constexpr int kGameWidth = 320;
constexpr int kGameHeight = 200;
constexpr std::size_t kPictureIndices = static_cast<std::size_t>(kGameWidth) * kGameHeight;

// Moves tiles between the coordinates of adjoining screens. A tile at x -8 here is at 312 in the
// left neighbour, hence a shift of +320. The list is taken by value, so the caller's tiles stay as
// they are.
std::vector<LevelRenderAssets::TileDraw> shifted(std::vector<LevelRenderAssets::TileDraw> tiles, int dx) {
    for (auto& t : tiles) t.x += dx;
    return tiles;
}

}  // namespace

void print_no_margins_message(int width, int height) {
    // A height below 1 reports aspect 0 instead of dividing by zero.
    const double aspect = height < 1 ? 0.0 : static_cast<double>(width) / height;
    report_failure(
        "widescreen: this window is %dx%d (aspect %.2f) \u2014 at or below the game's own 16:10, so there "
        "are no side margins to show.  Try a wider window (--window 1680x720 is ~21:9) or fullscreen on a "
        "wider display.\n",
        width, height, aspect);
}

// Sets the margin and canvas width but loads neither backdrop nor neighbours. If `active` is
// already set here, `sync_output` sees no opening later, so `load_backdrop` and `update_cache`
// have to be called separately.
WidescreenPresenter::WidescreenPresenter(LevelSurface& surface_in, const std::string& aspect_in,
                                         WideLevel& level_in)
    : surface(surface_in),
      aspect(aspect_in),
      level(level_in),
      left_frame(make_frame(kGameWidth, kGameHeight)),
      right_frame(make_frame(kGameWidth, kGameHeight)),
      backdrop(make_frame(kGameWidth, kGameHeight)) {
    aspect_seen = aspect;
    if (surface.renderer != nullptr) SDL_GetRendererOutputSize(surface.renderer, &out_w, &out_h);
    const bool wide = aspect_seen == "widescreen" && surface.hd;
    margin = compute_ws_margin(wide, out_w, out_h, text_or_null(surface.switches.ws_force_margin),
                               surface.services.told.ultrawide, surface.switches.ws_debug);
    active = wide && margin > 0;
    if (wide && margin == 0) {
        print_no_margins_message(out_w, out_h);
        told = true;
    }
    // Holds everywhere the margin is set: margin 53 gives 426, margin 0 gives the plain 320.
    canvas_width = kGameWidth + 2 * margin;
}

bool WidescreenPresenter::shows_margins() const {
    const core::SystemsState& s = level.state();
    return ws_shows_margins(active, has_left || has_right, level.level_number(), s.screen, s.in_cave != 0,
                            s.in_secret != 0);
}

const FrameBuffer* WidescreenPresenter::fill_backdrop() const {
    // Both tests are needed: the flag records what the last load achieved, while the level may
    // have stopped showing its picture since.
    return has_backdrop && level.picture_background() ? &backdrop : nullptr;
}

SeamTiles WidescreenPresenter::seams() const {
    return SeamTiles{left_seam_tiles, right_seam_tiles, left_bridges, right_bridges};
}

// Lends pointers to the presenter's own frames, which `update_cache` rewrites in place, so the
// result describes the current screen only until the next update. A side without a neighbour keeps
// the defaults of `WidePeek`.
WidePeek WidescreenPresenter::peek() const {
    WidePeek p;
    if (has_left) {
        p.left = &left_frame;
        p.left_screen = left_screen;
    }
    if (has_right) {
        p.right = &right_frame;
        p.right_screen = right_screen;
    }
    p.backdrop = fill_backdrop();
    p.seams = seams();
    p.generation = cache_generation;
    return p;
}

void WidescreenPresenter::set_logical(int width, int height) {
    // Recorded here as well because the HUD text is fitted and flushed with this size; the two
    // must not drift apart.
    surface.overlay_target.width = width;
    surface.overlay_target.height = height;
    set_logical_size(surface.renderer, {width, height}, surface.scale);
}

// Cheap when nothing changed: it compares the live aspect setting and the output size with those
// last seen and returns early. It runs at the start of each present.
void WidescreenPresenter::sync_output() {
    const int s = surface.scale;
    const bool wide = aspect == "widescreen" && surface.hd;
    if (aspect != aspect_seen) {
        aspect_seen = aspect;
        // No real output has this size, so the comparison further down fails and the margin is
        // recomputed even if the window stayed the same.
        out_w = -1;
        out_h = -1;
        if (!wide) {
            // Leaving widescreen closes the margins at once. The neighbour frames may stay, since
            // `active` guards their use as margins.
            active = false;
            margin = 0;
            canvas_width = kGameWidth;
            const LogicalDims dims = aspect_logical_size(s, aspect);
            set_logical(dims.width, dims.height);
            return;
        }
        // A change to widescreen goes on: the margin is recomputed now.
    }
    if (!wide) return;
    int w = 0;
    int h = 0;
    if (surface.renderer != nullptr) SDL_GetRendererOutputSize(surface.renderer, &w, &h);
    if (w == out_w && h == out_h) return;
    out_w = w;
    out_h = h;
    const bool was_active = active;
    const int m = compute_ws_margin(true, w, h, text_or_null(surface.switches.ws_force_margin),
                                    surface.services.told.ultrawide, surface.switches.ws_debug);
    if (m != margin) {
        // The neighbours are full 320x200 renders, so a different margin shows more or less of
        // them without rendering them again.
        margin = m;
        canvas_width = kGameWidth + 2 * margin;
    }
    active = margin > 0;
    if (margin == 0) {
        // `told` limits the message to once per presenter, however often the window is resized.
        if (!told) {
            print_no_margins_message(w, h);
            told = true;
        }
        set_logical(s * kGameWidth, s * kGameHeight);
    } else {
        // At scale 3 a margin of 53 gives 1278x600, against 960x600 without margins.
        set_logical(s * canvas_width, s * kGameHeight);
    }
    // Only the step from closed to open loads anything. `update_cache` does nothing useful until
    // `active` is set, and the level places its margin monsters once the neighbours are ready.
    if (active && !was_active) {
        load_backdrop();
        update_cache();
        level.margins_opened();
    }
}

void WidescreenPresenter::load_backdrop() {
    // Cleared first, so each early return leaves no backdrop rather than the previous level's.
    has_backdrop = false;
    const formats::Pc1Image& picture = level.assets().background;
    // The width must match exactly because rows are read without a stride. At least 320 * 200 =
    // 64000 indices are needed, and any beyond that are ignored.
    if (!level.picture_background() || picture.width != kGameWidth || picture.pixels.size() < kPictureIndices)
        return;
    indexed_to_rgba(picture.pixels, picture.palette, backdrop.pixels, kPictureIndices);
    has_backdrop = true;
}

void WidescreenPresenter::update_cache() {
    ++cache_generation;
    // A warmer still reading the old lists would only be discarded at its end.
    warmer.reset();
    // The wide backgrounds are keyed on the generation: none made before this
    // one can be hit again, and at 6x each holds some 14 MB.
    if (BgCaches* backgrounds = level.backgrounds(); backgrounds != nullptr) backgrounds->wides.clear();
    // Reset before the early returns, so closed margins or a screen without neighbours cannot show
    // the previous screen's sides.
    has_left = has_right = false;
    left_screen = right_screen = -1;
    left_seam_tiles.clear();
    right_seam_tiles.clear();
    left_bridges.clear();
    right_bridges.clear();
    if (!active) return;
    const core::SystemsState& s = level.state();
    const WsNeighbours n = ws_neighbour_screens(level.level_number(), s.screen, s.in_secret != 0, level.screen_count());
    if (n.left < 0 && n.right < 0) return;

    const LevelRenderAssets& current = level.assets();
    // The current screen's tiles that cross its left edge, moved into the left neighbour's
    // coordinates so they can be drawn into that screen's frame. `reach_right` does the same for
    // the other edge.
    const std::vector<LevelRenderAssets::TileDraw> reach_left =
        shifted(tile_patterns::seam_straddling_tiles(current.tiles, current.tile_sprites, false), kGameWidth);
    const std::vector<LevelRenderAssets::TileDraw> reach_right =
        shifted(tile_patterns::seam_straddling_tiles(current.tiles, current.tile_sprites, true), -kGameWidth);
    // Shared by both renders, so the left lists have to be built before the right screen
    // overwrites it.
    LevelRenderAssets scratch;
    if (n.left >= 0) {
        level.render_screen(n.left, left_frame, &scratch, &reach_left, false, false);
        has_left = true;
        left_screen = n.left;
        left_seam_tiles = tile_patterns::seam_straddling_tiles(scratch.tiles, scratch.tile_sprites, true);
        // The pair is given from left to right, and the result is in the first screen's
        // coordinates. Here that is the neighbour, so no shift is needed.
        left_bridges = tile_patterns::seam_row_bridges(scratch.tiles, scratch.base_tile_count, current.tiles,
                                                       current.base_tile_count, scratch.tile_sprites);
    }
    if (n.right >= 0) {
        level.render_screen(n.right, right_frame, &scratch, &reach_right, false, false);
        has_right = true;
        right_screen = n.right;
        right_seam_tiles = tile_patterns::seam_straddling_tiles(scratch.tiles, scratch.tile_sprites, false);
        right_bridges =
            shifted(tile_patterns::seam_row_bridges(current.tiles, current.base_tile_count, scratch.tiles,
                                                    scratch.base_tile_count, current.tile_sprites),
                    -kGameWidth);
    }
}

void WidescreenPresenter::start_bg_warm() {
    // The old warmer goes first, so no early return leaves one running for a former screen and two
    // never work on the caches together.
    warmer.reset();
    BgCaches* backgrounds = level.backgrounds();
    // Warming is worthwhile only for what the fast path will use: shown margins, the HD look, a
    // scale of at least 2 and a cache to keep the result in.
    if (backgrounds == nullptr || !shows_margins() || !surface.hd || surface.scale < 2) return;
    if (surface.wide_texture_for(canvas_width) == nullptr) return;
    warmer = std::make_unique<WideBgWarmer>(*backgrounds, level.state(), level.assets(), surface.scale,
                                            surface.hd_profile, margin, peek(), surface.services.upscale);
}

MarginFill WidescreenPresenter::frame_fill() const {
    return MarginFill{.first_row = 0,
                      .backdrop = fill_backdrop(),
                      .plain_mirror = false,
                      .fade = 1.0F,
                      .wrap = level.state().in_secret == 0,
                      .hud_rows = false,
                      .black_bottom_left = false,
                      .black_bottom_right = false};
}

// Returns false with `canvas` untouched when there are no margins to show. Otherwise it repeats
// the native path at scale 1: widen first, then clips and sprites.
bool WidescreenPresenter::widen_paused(const FrameBuffer& background, const core::SystemsState& state,
                                       FrameBuffer& canvas) {
    if (!active || !shows_margins() || canvas_width <= kGameWidth) return false;
    canvas.width = canvas_width;
    canvas.height = kGameHeight;
    // Composed from the screen without its sprites: the margin's fill wraps
    // or mirrors the screen's own pixels, and would copy the player and the
    // monsters into the margin (the ghosts a pause shows once a resize
    // brings the margins in).
    compose_widescreen(canvas.pixels, margin, background, has_left ? &left_frame : nullptr,
                       has_right ? &right_frame : nullptr, frame_fill());
    RenderTarget target;
    // Read after composing, for the vector may have been reallocated by it.
    target.pixels = canvas.pixels.data();
    target.width = canvas_width;
    target.height = kGameHeight;
    target.x_offset = margin;
    set_clips(target, 1, state);
    draw_wide_foreground(target, state);
    return true;
}

std::uint64_t WidescreenPresenter::frame_overlay_key(const enhance::EnhancedHudLayout& layout) const {
    // Passes zeros for the output size, so this key does not change with the window's size, only
    // through the margin and canvas width.
    return active ? overlay_key(layout, 0, 0) : hud_overlay_key(layout, level.overlay_salt());
}

}  // namespace quorlix::presentation
