// The widescreen presenter's part in the screen transitions: widening their
// 320-wide frames into wide canvases and presenting the canvases.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "enhance/enhanced_hud.h"
#include "enhance/upscale.h"
#include "presentation/render/entity_draw.h"
#include "presentation/render/frame_stats.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/present_output.h"
#include "presentation/render/sprite_blit.h"
#include "presentation/render/widescreen_presenter.h"

namespace quorlix::presentation {

namespace {

constexpr int kGameWidth = 320;
constexpr int kGameHeight = 200;

// Each of the 200 rows is copied whole, starting `margin` pixels into the canvas row. At width 426
// and margin 53, row 1 starts at pixel 479, which is byte 1916. A frame of another size, a canvas
// whose byte count does not match, or a negative margin leaves the canvas as it was. The copy
// relies on `margin` + 320 not exceeding `width`.
void copy_into_centre(const FrameBuffer& frame, std::vector<std::uint8_t>& out, int width, int margin) {
    if (frame.width != kGameWidth || frame.height != kGameHeight) return;
    if (out.size() != static_cast<std::size_t>(width) * kGameHeight * 4U || margin < 0) return;
    const std::size_t row = static_cast<std::size_t>(kGameWidth) * 4U;
    for (int y = 0; y < kGameHeight; ++y) {
        std::memcpy(out.data() + (static_cast<std::size_t>(y) * width + margin) * 4U,
                    frame.pixels.data() + static_cast<std::size_t>(y) * row, row);
    }
}

}  // namespace

void WidescreenPresenter::wrap_wide_bezel(const FrameBuffer& frame, std::vector<std::uint8_t>& out) const {
    const std::size_t pixels = static_cast<std::size_t>(canvas_width) * kGameHeight;
    out.resize(pixels * 4U);
    // The fill covers the centre as well, so a frame that `copy_into_centre` turns down leaves a
    // canvas of plain void pixels and not stale ones.
    for (std::size_t i = 0; i < pixels; ++i) std::memcpy(out.data() + i * 4U, kVoidPx, 4);
    copy_into_centre(frame, out, canvas_width, margin);
}

void WidescreenPresenter::wrap_wide_static(const FrameBuffer& frame, std::vector<std::uint8_t>& out) {
    wrap_wide_static(frame, out, level.state());
}

// The order matters. The wide background is composed first, the frame then covers the centre
// columns, and that copy wipes whatever the neighbours' tiles had put there, so the seam bands are
// drawn again afterwards. The water step comes last and works on the finished canvas.
void WidescreenPresenter::wrap_wide_static(const FrameBuffer& frame, std::vector<std::uint8_t>& out,
                                           const core::SystemsState& state) {
    // A side without a neighbour is passed as null rather than as an old frame.
    compose_static_wide_bg_native(state, level.assets(), margin, has_left ? &left_frame : nullptr,
                                  has_right ? &right_frame : nullptr, fill_backdrop(), out, seams());
    copy_into_centre(frame, out, canvas_width, margin);
    reapply_seam_bands(out, true, false, state);
    continue_l1_end_water(state, level.assets(), margin, canvas_width, out);
}

void WidescreenPresenter::reapply_seam_bands(std::vector<std::uint8_t>& canvas, bool with_entities,
                                             bool with_player) {
    reapply_seam_bands(canvas, with_entities, with_player, level.state());
}

// Works in two passes. The first draws the neighbours' tiles that stick out over a seam into the
// game picture and records the columns they touched. The second draws this level's later tiles,
// and the entities if asked for, over those same columns, so that they end up in front of the
// overhang. Without seams, or with a canvas of the wrong size, nothing is drawn.
void WidescreenPresenter::reapply_seam_bands(std::vector<std::uint8_t>& canvas, bool with_entities,
                                             bool with_player, const core::SystemsState& state) {
    if (seams().empty()) return;
    if (canvas.size() != static_cast<std::size_t>(canvas_width) * kGameHeight * 4U) return;
    const LevelRenderAssets& assets = level.assets();
    const int m = margin;
    RenderTarget target;
    target.pixels = canvas.data();
    target.width = canvas_width;
    target.height = kGameHeight;
    // Sprites are placed in game picture coordinates and shifted by the margin, while the clip
    // columns are canvas columns and so have `m` added by hand.
    target.x_offset = m;
    struct Band {
        int x0;
        int x1;
    };
    std::vector<Band> bands;
    auto clip_to = [&target](int x0, int x1) {
        // The player's pair too: drawing the player swaps it in.
        target.clip_left = target.player_clip_left = x0;
        target.clip_right = target.player_clip_right = x1;
    };
    auto overhang = [&](const std::vector<LevelRenderAssets::TileDraw>& tiles, bool left_side) {
        for (const LevelRenderAssets::TileDraw& t : tiles) {
            if (t.sprite < 0 || static_cast<std::size_t>(t.sprite) >= assets.tile_sprites.size()) continue;
            const formats::Sprite& sprite = assets.tile_sprites[static_cast<std::size_t>(t.sprite)];
            // A left neighbour's tile at x 310, 24 wide, ends 14 columns past its own picture: the
            // band is m to m + 14 and the tile is drawn at x -10. A right neighbour's tile at x -6
            // gives the band m + 314 to m + 320 and is drawn at x 314. A tile that does not cross
            // the seam gives an empty band and is skipped.
            const Band band = left_side ? Band{m, m + t.x + sprite.width - kGameWidth}
                                        : Band{m + kGameWidth + t.x, m + kGameWidth};
            if (band.x0 >= band.x1) continue;
            clip_to(band.x0, band.x1);
            blit_sprite(target, sprite, assets.palette,
                        static_cast<float>(left_side ? t.x - kGameWidth : t.x + kGameWidth),
                        static_cast<float>(t.y), false);
            bands.push_back(band);
        }
    };
    // The bridges follow the seam tiles so that they lie over them where both reach in. All four
    // lists must be finished before the second pass, which covers them again.
    overhang(left_seam_tiles, true);
    overhang(right_seam_tiles, false);
    overhang(left_bridges, true);
    overhang(right_bridges, false);

    // Only tiles from `base_tile_count` on are drawn again; the ones before it stay under the
    // overhang. A negative count is taken as 0, which draws them all.
    const auto from = static_cast<std::size_t>(std::max(assets.base_tile_count, 0));
    for (const Band& b : bands) {
        // A very wide or far-off tile can give a band that runs past the other edge of the game
        // picture, so the band is cut to the picture's own columns. Bands are not merged: where
        // two overlap, the tiles and entities are drawn once for each.
        const int x0 = std::max(b.x0, m);
        const int x1 = std::min(b.x1, m + kGameWidth);
        if (x0 >= x1) continue;
        clip_to(x0, x1);
        for (std::size_t i = from; i < assets.tiles.size(); ++i) {
            const LevelRenderAssets::TileDraw& t = assets.tiles[i];
            if (t.sprite < 0 || static_cast<std::size_t>(t.sprite) >= assets.tile_sprites.size()) continue;
            blit_sprite(target, assets.tile_sprites[static_cast<std::size_t>(t.sprite)], assets.palette,
                        static_cast<float>(t.x), static_cast<float>(t.y), false);
        }
        if (with_entities) {
            clip_to(x0, x1);
            draw_entities(target, state, assets, with_player);
        }
    }
}

namespace {

// Draws the HUD's bars over a canvas of `rows` rows of `w` output pixels
// (the top of a `canvas_width`-wide canvas at `s`, or all of it): over the
// whole width when they stay inside the game picture's columns, else on a
// copy of the game picture's part, put back.
void draw_transition_bars(std::span<std::uint8_t> shown, int w, int rows, int s, int margin,
                          const enhance::EnhancedHudLayout& layout) {
    if (enhance::hud_bars_within(layout, kGameWidth)) {
        enhance::draw_enhanced_hud_bars(enhance::canvas_over(shown, w, rows), s, layout, margin);
        return;
    }
    // The scratch picture is exactly as wide as the game picture, so bars reaching past its edges
    // are cut there and do not spill onto the sides. Its left edge is the picture's, hence the
    // margin of 0 when drawing into it.
    const int cw = kGameWidth * s;
    // Overwritten whole by the copy below.
    enhance::Rgba scratch(static_cast<std::size_t>(cw) * rows * 4U);
    const std::size_t src_row = static_cast<std::size_t>(w) * 4U;
    const std::size_t dst_row = static_cast<std::size_t>(cw) * 4U;
    // Bytes from the start of a canvas row to the game picture: at scale 3 and margin 53 that is
    // 159 pixels, or 636 bytes.
    const std::size_t offset = static_cast<std::size_t>(s * margin) * 4U;
    for (int y = 0; y < rows; ++y)
        std::memcpy(scratch.data() + y * dst_row, shown.data() + y * src_row + offset, dst_row);
    enhance::draw_enhanced_hud_bars(enhance::canvas_over(scratch, cw, rows), s, layout, 0);
    for (int y = 0; y < rows; ++y)
        std::memcpy(shown.data() + y * src_row + offset, scratch.data() + y * dst_row, dst_row);
}

// The output rows of a `w` by `h` canvas at `s` below which the bars draw nothing.
int bars_end(const enhance::EnhancedHudLayout& layout, int s, int margin, int w, int h) {
    std::vector<DirtyRect> bars;
    hud_dirty_rects(layout, s, margin, w, h, bars);
    // Stays 0 when the layout gives no rectangles, which the caller takes as no rows to copy.
    int end = 0;
    for (const DirtyRect& r : bars) end = std::max(end, r.y1);
    return end;
}

// `rows` rows of `w` pixels from a picture `pitch` pixels wide into `out`.
void copy_rows(std::vector<std::uint8_t>& out, const std::uint8_t* pixels, int pitch, int w, int rows) {
    // `pitch` counts pixels, not bytes, and may be larger than `w`; the result is packed without
    // gaps. Zero rows leave `out` empty.
    out.resize(static_cast<std::size_t>(w) * rows * 4U);
    for (int y = 0; y < rows; ++y) {
        std::memcpy(out.data() + static_cast<std::size_t>(y) * w * 4U,
                    pixels + static_cast<std::size_t>(y) * pitch * 4U, static_cast<std::size_t>(w) * 4U);
    }
}

}  // namespace

void WidescreenPresenter::present_transition(std::span<std::uint8_t> canvas, bool with_hud, bool upscaled,
                                             bool present_now) {
    present_canvas(canvas, with_hud, upscaled, present_now, false);
}

// Takes a canvas at game size, or at output size when `upscaled` is set. In the second case the
// bars are drawn straight into the caller's buffer. `noted` says that the caller has already
// counted this present.
void WidescreenPresenter::present_canvas(std::span<std::uint8_t> canvas, bool with_hud, bool upscaled,
                                         bool present_now, bool noted) {
    const int s = surface.scale;
    std::optional<FrameStats::Timer> whole;
    if (stats != nullptr) {
        if (!noted) stats->note_present();
        stats->held = true;
        whole.emplace(stats->bucket(stats->present), *stats);
    }
    // Declared outside the branch because `shown` may point into it until the frame has been
    // handed over.
    enhance::Rgba big;
    std::span<std::uint8_t> shown = canvas;
    if (!upscaled) {
        big = enhance::upscale_rgba(canvas, canvas_width, kGameHeight, s, surface.hd_profile,
                                    surface.services.upscale);
        shown = big;
    }
    const int w = canvas_width * s;
    const int h = kGameHeight * s;
    // A canvas of the wrong size is dropped here, before anything is drawn or flipped.
    if (shown.size() != static_cast<std::size_t>(w) * h * 4U) return;

    std::optional<enhance::EnhancedHudLayout> layout;
    if (with_hud) layout = surface.hud_layout(level.state());
    if (layout) draw_transition_bars(shown, w, h, s, margin, *layout);
    // The dump is taken after the bars are drawn but before `show_hud_text`, so what that call
    // adds is not in the image.
    if (const char* folder = text_or_null(surface.switches.wide_transition_dump)) {
        char name[64];
        DumpNumbers& dumps = surface.services.dumps;
        std::snprintf(name, sizeof name, "/wpresent_%04d.png", dumps.wide_present++);
        const std::string path = std::string(folder) + name;
        dumps.written(path, save_rgba_image(shown.data(), w, h, path));
    }
    // Tells which path took the frame. If `show_rgba` did not, the same pixels go through `upload`
    // and `show_wide_with_hud` instead. The inner block ends the upload timer before the scene
    // timer starts.
    bool direct = false;
    {
        std::optional<FrameStats::Timer> timer;
        if (stats != nullptr) timer.emplace(stats->bucket(stats->upload), *stats);
        // Every transition frame is new whole: on the cpu path it goes
        // straight into the window instead of through the texture.
        direct = active && surface.show_rgba(canvas_width, RgbaRows{shown.data(), w}, {}, 0);
        if (!direct) surface.upload(shown, canvas_width, LevelSurface::Res::output);
    }
    if (direct) {
        std::optional<FrameStats::Timer> timer;
        if (stats != nullptr) timer.emplace(stats->bucket(stats->scene), *stats);
        show_hud_text(layout ? &*layout : nullptr);
    } else {
        show_wide_with_hud(layout ? &*layout : nullptr);
    }
    if (present_now) flip();
}

// Shows a picture that is already at output scale, if possible without copying all of it. `pixels`
// must hold 200 times the scale rows of `pitch` pixels each. `band` and `whole` are the caller's
// work buffers, so their memory can be reused from frame to frame.
void WidescreenPresenter::present_transition_view(const std::uint8_t* pixels, int pitch,
                                                  std::vector<std::uint8_t>& band,
                                                  std::vector<std::uint8_t>& whole) {
    const int s = surface.scale;
    const int w = canvas_width * s;
    const int h = kGameHeight * s;
    const std::optional<enhance::EnhancedHudLayout> layout = surface.hud_layout(level.state());
    const bool dumped = text_or_null(surface.switches.wide_transition_dump) != nullptr;
    // A dump needs the complete picture in one buffer, and bars wider than the game picture take
    // the scratch copy, so both go the long way round.
    const bool direct = active && !dumped && surface.writes_window() &&
                        (!layout || enhance::hud_bars_within(*layout, kGameWidth));
    if (direct) {
        std::optional<FrameStats::Timer> timer;
        if (stats != nullptr) {
            stats->note_present();
            stats->held = true;
            timer.emplace(stats->bucket(stats->present), *stats);
        }
        // The bars go over a copy of the rows they reach; the rest is read in place.
        const int rows = layout ? bars_end(*layout, s, margin, w, h) : 0;
        copy_rows(band, pixels, pitch, w, rows);
        if (layout && rows > 0) draw_transition_bars(band, w, rows, s, margin, *layout);
        // The top `rows` rows come from `band`, bars included, and the picture itself is left
        // unchanged. With no such rows the overlay pointer is null.
        if (surface.show_rgba(canvas_width, RgbaRows{pixels, pitch},
                              RgbaRows{rows > 0 ? band.data() : nullptr, w}, rows)) {
            {
                std::optional<FrameStats::Timer> scene;
                if (stats != nullptr) scene.emplace(stats->bucket(stats->scene), *stats);
                show_hud_text(layout ? &*layout : nullptr);
            }
            flip();
            return;
        }
    }
    // Reached when the direct path was ruled out or `show_rgba` turned the frame down. Passing
    // `direct` as `noted` keeps a frame that was counted above from being counted twice.
    copy_rows(whole, pixels, pitch, w, h);
    present_canvas(whole, true, true, true, direct);
}

}  // namespace quorlix::presentation
