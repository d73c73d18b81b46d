// The boss arena on the wide canvas.
#include <algorithm>
#include <optional>

#include "enhance/upscale.h"
#include "formats/hash.h"
#include "presentation/boss/boss_presenter.h"
#include "presentation/render/frame_stats.h"

namespace quorlix::presentation {

namespace {

constexpr int kGameWidth = 320;
constexpr int kGameHeight = 200;

// A scoped time into one bucket of the fight's statistics, when there are any.
class Section {
public:
    Section(FrameStats* stats, double FrameStats::*bucket) {
        if (stats != nullptr) timer_.emplace(stats->bucket(stats->*bucket), *stats);
    }

private:
    std::optional<FrameStats::Timer> timer_;
};

}  // namespace

bool BossArenaPresenter::wide_ready() const {
    return surface != nullptr && widescreen != nullptr && surface->hd && surface->scale >= 1 &&
           surface->wide_texture_for(widescreen->wide_width) != nullptr;
}

RenderTarget BossArenaPresenter::wide_target(std::uint8_t* pixels) const {
    RenderTarget t = hd_target(pixels, widescreen->wide_width * surface->scale, kGameHeight * surface->scale,
                               {surface->scale, cache, &surface->hd_profile}, widescreen->margin);
    if (smooth != nullptr && *smooth) {
        t.smooth = true;
        t.player_x = smooth_x != nullptr ? *smooth_x : 0.0F;
        t.player_y = smooth_y != nullptr ? *smooth_y : 0.0F;
    }
    return t;
}

void BossArenaPresenter::present_wide_native(const FrameBuffer& native, bool show_count, bool present_now,
                                             bool draw_hud) {
    if (surface == nullptr || widescreen == nullptr) return;
    FrameStats none;
    FrameStats& st = stats != nullptr ? *stats : none;
    st.note_present();
    const FrameStats::Timer whole(st.bucket(st.present), st);
    widescreen->canvas = native;
    if (!(widescreen->active && wide_ready())) {
        present_frame(show_count, present_now);
        return;
    }
    FrameBuffer shown = native;
    if (!vector_hud() && show_count && hud != nullptr) hud->draw_classic_lives(shown);
    std::vector<std::uint8_t> canvas;
    compose_widescreen(canvas, widescreen->margin, shown, nullptr, nullptr, boss_margin_fill());
    const enhance::Rgba big =
        enhance::upscale_rgba(canvas, widescreen->wide_width, kGameHeight, surface->scale,
                              surface->hd_profile, surface->services.upscale);
    std::vector<std::uint8_t> up(big.begin(), big.end());
    show_wide_up(up, show_count, present_now, draw_hud, nullptr, nullptr);
}

void BossArenaPresenter::ensure_bg_hd(bool show_count) {
    if (clean_bg == nullptr || surface == nullptr || widescreen == nullptr) return;
    // Without vector text the energy bar drains in the live arena and the
    // lives number is drawn into the picture: both belong to the background.
    const bool classic_lives = !vector_hud() && show_count && hud != nullptr && hud->lives != nullptr;
    std::uint64_t content = formats::hash_bytes(*clean_bg);
    content = formats::hash_mix(content, classic_lives ? static_cast<std::uint64_t>(*hud->lives) + 1U : 0U);
    if (wide_bg_margin == widescreen->margin && wide_bg_scaler == surface->hd_profile &&
        wide_bg_content == content) {
        return;
    }
    FrameBuffer arena = make_frame(kGameWidth, kGameHeight);
    std::copy_n(clean_bg->begin(), std::min(clean_bg->size(), arena.pixels.size()), arena.pixels.begin());
    if (classic_lives) hud->draw_classic_lives(arena);
    std::vector<std::uint8_t> canvas;
    compose_widescreen(canvas, widescreen->margin, arena, nullptr, nullptr, boss_margin_fill());
    const enhance::Rgba big =
        enhance::upscale_rgba(canvas, widescreen->wide_width, kGameHeight, surface->scale,
                              surface->hd_profile, surface->services.upscale);
    wide_bg.assign(big.begin(), big.end());
    wide_bg_margin = widescreen->margin;
    wide_bg_scaler = surface->hd_profile;
    wide_bg_content = content;
    ++wide_bg_builds;
}

void BossArenaPresenter::present_wide_hd(const BossDrawer& draw, bool show_count, bool present_now) {
    if (surface == nullptr || widescreen == nullptr) return;
    FrameStats none;
    FrameStats& st = stats != nullptr ? *stats : none;
    st.note_present();
    const FrameStats::Timer whole(st.bucket(st.present), st);
    ensure_bg_hd(show_count);
    const int w = widescreen->wide_width * surface->scale;
    const int h = kGameHeight * surface->scale;
    if (wide_bg.size() != static_cast<std::size_t>(w) * h * 4U) {
        present_frame(show_count, present_now);
        return;
    }
    const DirtyFrame::MakeTarget make = [this](std::uint8_t* pixels) { return wide_target(pixels); };
    const DirtyFrame::Draw sprites = [&](RenderTarget& t) {
        const Section section(stats, &FrameStats::foreground);
        if (draw) draw(t);
    };
    const std::vector<DirtyRect>* rects = dirty.compose(DirtyFrame::Background{wide_bg, wide_bg_builds, w, h},
                                                        make, sprites, {}, surface->dirty_on(), nullptr);
    show_wide_up(dirty.frame(), show_count, present_now, true, rects, this);
}

std::vector<std::uint8_t> BossArenaPresenter::build_wide_hd(const BossDrawer& draw, bool show_count) {
    ensure_bg_hd(show_count);
    std::vector<std::uint8_t> out = wide_bg;
    const int w = widescreen != nullptr && surface != nullptr ? widescreen->wide_width * surface->scale : 0;
    if (out.size() != static_cast<std::size_t>(w) * kGameHeight * surface->scale * 4U) return out;
    RenderTarget t = wide_target(out.data());
    const Section section(stats, &FrameStats::foreground);
    if (draw) draw(t);
    return out;
}

void BossArenaPresenter::show_wide_up(std::vector<std::uint8_t>& pixels, bool show_count, bool present_now,
                                      bool draw_hud, const std::vector<DirtyRect>* rects, const void* key) {
    {
        const Section upload(stats, &FrameStats::upload);
        if (key != nullptr) {
            surface->upload_dirty(pixels, widescreen->wide_width, rects, key);
        } else {
            surface->upload(pixels, widescreen->wide_width, LevelSurface::Res::output);
        }
    }
    surface->show(surface->wide_texture_for(widescreen->wide_width), nullptr);
    if (draw_hud && vector_hud()) hud_overlay_wide(show_count);
    if (present_now) {
        const Section swap(stats, &FrameStats::swap);
        surface->present();
    }
}

void BossArenaPresenter::hud_overlay_wide(bool show_count) {
    if (surface == nullptr || hud == nullptr || hud->lives == nullptr || hud->energy == nullptr ||
        widescreen == nullptr) {
        return;
    }
    const std::uint64_t key = boss_hud_key(*hud->lives, *hud->energy, show_count, true, widescreen->margin,
                                           widescreen->wide_width, hud->bar);
    int w = 0;
    int h = 0;
    if (surface->overlay.begin(surface->renderer, surface->text, w, h, key)) {
        hud->draw_into(surface->overlay.canvas(), show_count, widescreen->margin, widescreen->wide_width);
    }
    surface->overlay.flush(surface->renderer, surface->overlay_target.width, surface->overlay_target.height);
}

}  // namespace quorlix::presentation
