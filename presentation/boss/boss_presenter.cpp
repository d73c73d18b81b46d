/*
 * Keeps the arena's margin in step with the window and puts each fight picture into the renderer.
 * `present_any` picks the route: the ride-off and the ordinary wide picture when widescreen is
 * active, the 320-wide `present_frame` otherwise. Every route first lets `BossWidescreen` follow a
 * resize, since margin, canvas width and logical size must agree before anything is placed.
 * Swapping is a separate choice, so a capture can build the same picture and read it back
 * unswapped.
 */
#include "presentation/boss/boss_presenter.h"

#include <cstdlib>

#include "presentation/render/frame_stats.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/ws_rules.h"

namespace quorlix::presentation {

// The output size stays 0 by 0 without a renderer. The margin is computed here, but the renderer's
// logical size is left alone until `use_wide_logical` or a resize sets it.
BossWidescreen::BossWidescreen(LevelSurface& surface_in, bool wanted_in, LogicalDims plain)
    : canvas(make_frame(320, 200)), surface(surface_in), wanted(wanted_in), plain_dims(plain) {
    if (surface.renderer != nullptr) SDL_GetRendererOutputSize(surface.renderer, &out_w, &out_h);
    compute();
}

// Derives all three values together so that they cannot disagree: a margin of 50 gives a width of
// 420, and a margin of 0 means inactive and 320 wide.
void BossWidescreen::compute() {
    margin = wanted ? boss_ws_margin(out_w, out_h, text_or_null(surface.switches.ws_force_margin),
                                     surface.switches.ws_debug)
                    : 0;
    active = wanted && margin > 0;
    wide_width = 320 + 2 * margin;
}

// A failed size query or an unchanged size keeps the present state. Otherwise the overlay's target
// and the logical size change together, as the overlay is flushed at that size; at scale 3 a
// margin of 50 gives 1260 by 600, and margin 0 returns to the plain size.
void BossWidescreen::rebuild_if_resized() {
    if (!wanted || surface.renderer == nullptr) return;
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(surface.renderer, &w, &h) != 0 || (w == out_w && h == out_h)) return;
    out_w = w;
    out_h = h;
    compute();
    const LogicalDims dims =
        margin >= 1 ? LogicalDims{wide_width * surface.scale, 200 * surface.scale} : plain_dims;
    surface.overlay_target.width = dims.width;
    surface.overlay_target.height = dims.height;
    set_logical_size(surface.renderer, dims, surface.scale);
}

void BossWidescreen::use_wide_logical() {
    if (!active || surface.renderer == nullptr) return;
    const int width = wide_width * surface.scale;
    const int height = 200 * surface.scale;
    surface.overlay_target.width = width;
    surface.overlay_target.height = height;
    set_logical_size(surface.renderer, {width, height}, surface.scale);
}

MarginFill boss_margin_fill() {
    return MarginFill{.first_row = 0,
                      .backdrop = nullptr,
                      .plain_mirror = true,
                      .fade = 0.1F,
                      .wrap = false,
                      .hud_rows = false,
                      .black_bottom_left = false,
                      .black_bottom_right = false};
}

BossArenaPresenter::BossArenaPresenter(LevelSurface& surface, BossWidescreen& widescreen, const BossHud& hud,
                                       FrameBuffer& frame, enhance::HdAssetCache& cache, FrameStats& stats)
    : surface_(surface), widescreen_(widescreen), hud_(hud), frame_(frame), cache_(cache), stats_(stats) {}

bool BossArenaPresenter::vector_hud() const {
    return surface_.has_vector_text();
}

// `active` is tested again after each rebuild because a resize can take the margin away. The
// ride-off is tested first, as it builds its picture from the arena and the victory sprites
// instead of using `frame_`.
void BossArenaPresenter::present_any(const BossScene& scene, bool show_count, bool present_now) {
    BossWidescreen& ws = widescreen_;
    if (ws.active && boss_rides_off(scene.fight)) {
        ws.rebuild_if_resized();
        FrameBuffer native = make_frame(320, 200);
        RenderTarget t = target_over(native);
        draw_arena(t, scene.assets);
        draw_boss_victory_sprites(t, scene);
        // The copy is taken before any HUD is added, so the kept canvas holds arena and sprites
        // alone.
        ws.canvas = native;
        if (ws.active && wide_ready()) {
            present_wide_hd(scene, draw_boss_victory_sprites, show_count, present_now);
        } else {
            present_wide_native(scene, native, show_count, present_now, true);
        }
        return;
    }
    if (ws.active) {
        ws.rebuild_if_resized();
        if (ws.active && wide_ready()) {
            present_wide_hd(scene, draw_boss_sprites, show_count, present_now);
            return;
        }
    }
    present_frame(scene, show_count, present_now);
}

void BossArenaPresenter::present_frame(const BossScene& scene, bool show_count, bool present_now) {
    FrameStats& st = stats_;
    st.note_present();
    const FrameStats::Timer whole(st.bucket(st.present), st);
    widescreen_.rebuild_if_resized();
    // The classic lives and notice are written into `frame_` itself, so they must come before the
    // upload and stay in the buffer afterwards. The notice does not depend on `show_count`.
    if (!vector_hud() && show_count) hud_.draw_classic_lives(frame_, scene);
    if (!vector_hud()) hud_.draw_classic_notice(frame_, scene);
    {
        // The inner block ends this timer with the upload, while `whole` runs on to the end of the
        // method.
        const FrameStats::Timer upload(st.bucket(st.upload), st);
        surface_.upload(frame_.pixels, 320, LevelSurface::Res::output);
    }
    if (widescreen_.active) {
        // The 320-wide arena between black margins.
        const int scale = surface_.scale;
        const SDL_Rect centre{scale * widescreen_.margin, 0, scale * 320, scale * 200};
        surface_.show(surface_.texture, &centre);
        if (vector_hud()) hud_overlay_wide(scene, show_count);
    } else {
        surface_.show(surface_.texture, nullptr);
        if (vector_hud()) hud_overlay(scene, show_count);
    }
    if (present_now) {
        const FrameStats::Timer swap(st.bucket(st.swap), st);
        surface_.present();
    }
}

// The key gathers what the HUD shows: lives, bar edge, notice and layout. Anything new drawn by
// `draw_into` must join it, or a change would leave the old overlay standing. The flush runs even
// when nothing was redrawn, because the arena has just been drawn over the previous picture.
void BossArenaPresenter::hud_overlay(const BossScene& scene, bool show_count) {
    const std::uint64_t key = boss_hud_key(scene.fight.player.lives, bar_edge(scene.fight), show_count, false,
                                           0, 320, hud_.bar, scene.notice);
    int w = 0;
    int h = 0;
    if (surface_.overlay.begin(surface_.renderer, surface_.text, w, h, key)) {
        hud_.draw_into(surface_.overlay.canvas(), surface_.text, scene, show_count, 0, 320);
    }
    surface_.overlay.flush(surface_.renderer, surface_.overlay_target.width, surface_.overlay_target.height);
}

ImageSave BossArenaPresenter::capture_shot(const BossScene& scene, const std::string& path, bool as_presented,
                                           prepare::StagedFiles* stage) {
    if (as_presented) {
        // The picture is read before any swap, since SDL leaves the back buffer undefined after
        // presenting.
        present_any(scene, true, false);
        return capture_renderer_output(surface_.renderer, path, stage);
    }
    if (!surface_.hd) return save_rgba_image(frame_.pixels.data(), frame_.width, frame_.height, path, stage);
    if (widescreen_.active) {
        // This route never touches the renderer: the HUD is drawn straight into the pixels, whose
        // size must match the canvas, 1260 by 600 at margin 50 and scale 3.
        std::vector<std::uint8_t> wide = build_wide_hd(scene, draw_boss_sprites, true);
        const int w = widescreen_.wide_width * surface_.scale;
        const int h = 200 * surface_.scale;
        if (vector_hud()) {
            hud_.draw_into(enhance::canvas_over(wide, w, h), surface_.text, scene, true, widescreen_.margin,
                           widescreen_.wide_width);
        }
        return save_rgba_image(wide.data(), w, h, path, stage);
    }
    // The HD 320-wide frame has its vector HUD in the overlay, not in `frame_`, so both are put
    // into the renderer and read back.
    surface_.upload(frame_.pixels, 320, LevelSurface::Res::output);
    surface_.show(surface_.texture, nullptr);
    if (vector_hud()) hud_overlay(scene, true);
    return capture_renderer_output(surface_.renderer, path, stage);
}

}  // namespace quorlix::presentation
