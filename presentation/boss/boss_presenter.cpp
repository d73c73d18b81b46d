#include "presentation/boss/boss_presenter.h"

#include <cstdlib>

#include "presentation/render/frame_stats.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/ws_rules.h"

namespace quorlix::presentation {

BossWidescreen::BossWidescreen(LevelSurface& surface_in, bool wanted_in, LogicalDims plain)
    : canvas(make_frame(320, 200)), surface(&surface_in), wanted(wanted_in), plain_dims(plain) {
    if (surface->renderer != nullptr) SDL_GetRendererOutputSize(surface->renderer, &out_w, &out_h);
    compute();
}

void BossWidescreen::compute() {
    margin = wanted ? boss_ws_margin(out_w, out_h, text_or_null(surface->switches.ws_force_margin),
                                     surface->switches.ws_debug)
                    : 0;
    active = wanted && margin > 0;
    wide_width = 320 + 2 * margin;
}

void BossWidescreen::rebuild_if_resized() {
    if (!wanted || surface->renderer == nullptr) return;
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(surface->renderer, &w, &h) != 0 || (w == out_w && h == out_h)) return;
    out_w = w;
    out_h = h;
    compute();
    const LogicalDims dims =
        margin >= 1 ? LogicalDims{wide_width * surface->scale, 200 * surface->scale} : plain_dims;
    surface->overlay_target.width = dims.width;
    surface->overlay_target.height = dims.height;
    set_logical_size(surface->renderer, dims, surface->scale);
}

void BossWidescreen::use_wide_logical() {
    if (!active || surface->renderer == nullptr) return;
    const int width = wide_width * surface->scale;
    const int height = 200 * surface->scale;
    surface->overlay_target.width = width;
    surface->overlay_target.height = height;
    set_logical_size(surface->renderer, {width, height}, surface->scale);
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

bool BossArenaPresenter::vector_hud() const {
    return surface != nullptr && surface->has_vector_text();
}

void BossArenaPresenter::present_any(bool show_count, bool present_now) {
    BossWidescreen* ws = widescreen;
    if (ws != nullptr && ws->active && use_native_frame && use_native_frame()) {
        ws->rebuild_if_resized();
        FrameBuffer native = make_frame(320, 200);
        RenderTarget t = target_over(native);
        if (draw_native_frame) draw_native_frame(t);
        ws->canvas = native;
        if (ws->active && wide_ready()) {
            present_wide_hd(draw_native_sprites, show_count, present_now);
        } else {
            present_wide_native(native, show_count, present_now, true);
        }
        return;
    }
    if (ws != nullptr && ws->active) {
        ws->rebuild_if_resized();
        if (ws->active && wide_ready()) {
            present_wide_hd(draw_wide_sprites, show_count, present_now);
            return;
        }
    }
    present_frame(show_count, present_now);
}

void BossArenaPresenter::present_frame(bool show_count, bool present_now) {
    if (surface == nullptr || frame == nullptr) return;
    FrameStats none;
    FrameStats& st = stats != nullptr ? *stats : none;
    st.note_present();
    const FrameStats::Timer whole(st.bucket(st.present), st);
    if (widescreen != nullptr) widescreen->rebuild_if_resized();
    if (!vector_hud() && show_count && hud != nullptr) hud->draw_classic_lives(*frame);
    {
        const FrameStats::Timer upload(st.bucket(st.upload), st);
        surface->upload(frame->pixels, 320, LevelSurface::Res::output);
    }
    if (widescreen != nullptr && widescreen->active) {
        // The 320-wide arena between black margins.
        const int scale = surface->scale;
        const SDL_Rect centre{scale * widescreen->margin, 0, scale * 320, scale * 200};
        surface->show(surface->texture, &centre);
        if (vector_hud()) hud_overlay_wide(show_count);
    } else {
        surface->show(surface->texture, nullptr);
        if (vector_hud()) hud_overlay(show_count);
    }
    if (present_now) {
        const FrameStats::Timer swap(st.bucket(st.swap), st);
        surface->present();
    }
}

void BossArenaPresenter::hud_overlay(bool show_count) {
    if (surface == nullptr || hud == nullptr || hud->lives == nullptr || hud->energy == nullptr) return;
    const std::uint64_t key = boss_hud_key(*hud->lives, *hud->energy, show_count, false, 0, 320, hud->bar);
    int w = 0;
    int h = 0;
    if (surface->overlay.begin(surface->renderer, surface->text, w, h, key)) {
        hud->draw_into(surface->overlay.canvas(), show_count, 0, 320);
    }
    surface->overlay.flush(surface->renderer, surface->overlay_target.width, surface->overlay_target.height);
}

ImageSave BossArenaPresenter::capture_shot(const std::string& path, bool as_presented) {
    if (surface == nullptr || frame == nullptr) return ImageSave{"no picture"};
    if (as_presented) {
        present_any(true, false);
        return capture_renderer_output(surface->renderer, path);
    }
    if (!surface->hd) return save_rgba_image(frame->pixels.data(), frame->width, frame->height, path);
    if (widescreen != nullptr && widescreen->active) {
        std::vector<std::uint8_t> wide = build_wide_hd(draw_wide_sprites, true);
        const int w = widescreen->wide_width * surface->scale;
        const int h = 200 * surface->scale;
        if (vector_hud() && hud != nullptr) {
            hud->draw_into(enhance::canvas_over(wide, w, h), true, widescreen->margin,
                           widescreen->wide_width);
        }
        return save_rgba_image(wide.data(), w, h, path);
    }
    surface->upload(frame->pixels, 320, LevelSurface::Res::output);
    surface->show(surface->texture, nullptr);
    if (vector_hud()) hud_overlay(true);
    return capture_renderer_output(surface->renderer, path);
}

}  // namespace quorlix::presentation
