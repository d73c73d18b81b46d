#include "presentation/boss/boss_presenter.h"

#include "presentation/diagnostics/frame_stats.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/present_output.h"

namespace quorlix::presentation {

BossWidescreen::BossWidescreen(LevelSurface& surface_in, bool wanted_in, LogicalDims plain)
    : canvas(make_frame(320, 200)), surface(&surface_in), wanted(wanted_in), plain_dims(plain) {
    if (surface->renderer != nullptr) SDL_GetRendererOutputSize(surface->renderer, &out_w, &out_h);
}

void BossWidescreen::rebuild_if_resized() {
    if (!wanted || surface->renderer == nullptr) return;
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(surface->renderer, &w, &h) != 0 || (w == out_w && h == out_h)) return;
    out_w = w;
    out_h = h;
}

bool BossArenaPresenter::vector_hud() const {
    return surface != nullptr && surface->has_vector_text();
}

void BossArenaPresenter::present_any(bool show_count, bool present_now) {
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
    show_texture(surface->renderer, surface->texture, nullptr);
    if (vector_hud()) hud_overlay(show_count);
    if (present_now) {
        const FrameStats::Timer swap(st.bucket(st.swap), st);
        present_output(surface->renderer);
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

bool BossArenaPresenter::capture_shot(const std::string& path, bool as_presented) {
    if (surface == nullptr || frame == nullptr) return false;
    if (as_presented) {
        present_any(true, false);
        return capture_renderer_output(surface->renderer, path);
    }
    if (!surface->hd) return save_rgba_image(frame->pixels.data(), frame->width, frame->height, path);
    surface->upload(frame->pixels, 320, LevelSurface::Res::output);
    show_texture(surface->renderer, surface->texture, nullptr);
    if (vector_hud()) hud_overlay(true);
    return capture_renderer_output(surface->renderer, path);
}

}  // namespace quorlix::presentation
