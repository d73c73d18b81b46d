// The boss arena on the wide canvas.
#include <algorithm>

#include "enhance/upscale.h"
#include "formats/hash.h"
#include "presentation/boss/boss_presenter.h"
#include "presentation/render/frame_stats.h"

namespace quorlix::presentation {

namespace {

constexpr int kGameWidth = 320;
constexpr int kGameHeight = 200;

// A scoped time into one bucket of the fight's statistics.
class Section {
public:
    // The member pointer lets a caller name the bucket to charge. Keep a Section as a named local,
    // since a temporary would stop timing at once.
    Section(FrameStats& stats, double FrameStats::*bucket) : timer_(stats.bucket(stats.*bucket), stats) {}

private:
    FrameStats::Timer timer_;
};

}  // namespace

// The wide path needs an HD surface and a texture of the wide width; the caller falls back to the
// ordinary frame otherwise.
bool BossArenaPresenter::wide_ready() const {
    return surface_.hd && surface_.scale >= 1 && surface_.wide_texture_for(widescreen_.wide_width) != nullptr;
}

// Borrows `pixels`, which must hold the full scaled canvas at 4 bytes per pixel: a width of 400 at
// scale 2 needs 800 x 400 x 4. The margin goes along because sprites give their positions within
// the 320-wide arena.
RenderTarget BossArenaPresenter::wide_target(const BossScene& scene, std::uint8_t* pixels) const {
    RenderTarget t = hd_target(pixels, widescreen_.wide_width * surface_.scale, kGameHeight * surface_.scale,
                               {surface_.scale, &cache_, &surface_.hd_profile}, widescreen_.margin);
    if (scene.smooth.active) {
        t.smooth = true;
        t.player_x = scene.smooth.x;
        t.player_y = scene.smooth.y;
    }
    return t;
}

void BossArenaPresenter::present_wide_native(const BossScene& scene, const FrameBuffer& native,
                                             bool show_count, bool present_now, bool draw_hud) {
    FrameStats& st = stats_;
    st.note_present();
    const FrameStats::Timer whole(st.bucket(st.present), st);
    // Recorded before the readiness test, so the canvas is up to date on the fallback path too.
    widescreen_.canvas = native;
    if (!(widescreen_.active && wide_ready())) {
        present_frame(scene, show_count, present_now);
        return;
    }
    // The classic lives and notice go onto a copy, which keeps them out of the recorded canvas.
    FrameBuffer shown = native;
    if (!vector_hud() && show_count) hud_.draw_classic_lives(shown, scene);
    if (!vector_hud()) hud_.draw_classic_notice(shown, scene);
    std::vector<std::uint8_t> canvas;
    compose_widescreen(canvas, widescreen_.margin, shown, nullptr, nullptr, boss_margin_fill());
    // Here the sprites are already in the picture, so the whole canvas is upscaled on each call;
    // the HD path reuses its upscaled background.
    const enhance::Rgba big =
        enhance::upscale_rgba(canvas, widescreen_.wide_width, kGameHeight, surface_.scale,
                              surface_.hd_profile, surface_.services.upscale);
    std::vector<std::uint8_t> up(big.begin(), big.end());
    show_wide_up(scene, up, show_count, present_now, draw_hud, nullptr, nullptr);
}

void BossArenaPresenter::ensure_bg_hd(const BossScene& scene, bool show_count) {
    const std::vector<std::uint8_t>& clean_bg = scene.assets.arena_live;  // HUD cleaned in the HD look
    // Without vector text the energy bar drains in the live arena and the
    // lives number is drawn into the picture: both belong to the background.
    const bool classic_lives = !vector_hud() && show_count;
    std::uint64_t content = formats::hash_bytes(clean_bg);
    // Adding 1 keeps a drawn 0 apart from no number at all: no number mixes in 0, zero lives 1 and
    // three lives 4.
    content = formats::hash_mix(
        content, classic_lives ? static_cast<std::uint64_t>(scene.fight.player.lives) + 1U : 0U);
    // Margin, scaler profile and content must all match for the upscaled background to be reused.
    // Anything else drawn into it has to join this test, or an old picture would stay.
    if (wide_bg_margin_ == widescreen_.margin && wide_bg_scaler_ == surface_.hd_profile &&
        wide_bg_content_ == content) {
        return;
    }
    FrameBuffer arena = make_frame(kGameWidth, kGameHeight);
    // Copies no more than the smaller of the two buffers, so an arena of another size can't
    // overrun either.
    std::copy_n(clean_bg.begin(), std::min(clean_bg.size(), arena.pixels.size()), arena.pixels.begin());
    if (classic_lives) hud_.draw_classic_lives(arena, scene);
    std::vector<std::uint8_t> canvas;
    compose_widescreen(canvas, widescreen_.margin, arena, nullptr, nullptr, boss_margin_fill());
    const enhance::Rgba big =
        enhance::upscale_rgba(canvas, widescreen_.wide_width, kGameHeight, surface_.scale,
                              surface_.hd_profile, surface_.services.upscale);
    wide_bg_.assign(big.begin(), big.end());
    wide_bg_margin_ = widescreen_.margin;
    wide_bg_scaler_ = surface_.hd_profile;
    wide_bg_content_ = content;
    // The count goes to the frame composer along with the background, so a rebuild can be told
    // from the same pixels used again.
    ++wide_bg_builds_;
}

void BossArenaPresenter::present_wide_hd(const BossScene& scene, BossDraw draw, bool show_count,
                                         bool present_now) {
    FrameStats& st = stats_;
    st.note_present();
    const FrameStats::Timer whole(st.bucket(st.present), st);
    ensure_bg_hd(scene, show_count);
    const int w = widescreen_.wide_width * surface_.scale;
    const int h = kGameHeight * surface_.scale;
    // A background of another size than the canvas can't be composed, so the tick is shown as an
    // ordinary frame.
    if (wide_bg_.size() != static_cast<std::size_t>(w) * h * 4U) {
        present_frame(scene, show_count, present_now);
        return;
    }
    const DirtyFrame::MakeTarget make = [this, &scene](std::uint8_t* pixels) {
        return wide_target(scene, pixels);
    };
    // Only the sprite drawing is charged to the foreground bucket, apart from the time for the
    // whole present.
    const DirtyFrame::Draw sprites = [&](RenderTarget& t) {
        const Section section(stats_, &FrameStats::foreground);
        draw(t, scene);
    };
    const std::vector<DirtyRect>* rects =
        dirty_.compose(DirtyFrame::Background{wide_bg_, wide_bg_builds_, w, h}, make, sprites, {},
                       surface_.dirty_on(), nullptr);
    show_wide_up(scene, dirty_.frame(), show_count, present_now, true, rects, this);
}

std::vector<std::uint8_t> BossArenaPresenter::build_wide_hd(const BossScene& scene, BossDraw draw,
                                                            bool show_count) {
    ensure_bg_hd(scene, show_count);
    // Works on a copy, so the sprites never get into the cached background. The result is returned
    // and not shown.
    std::vector<std::uint8_t> out = wide_bg_;
    const int w = widescreen_.wide_width * surface_.scale;
    // On a size mismatch the background goes back without sprites, since a target of the expected
    // size wouldn't fit the buffer.
    if (out.size() != static_cast<std::size_t>(w) * kGameHeight * surface_.scale * 4U) return out;
    RenderTarget t = wide_target(scene, out.data());
    const Section section(stats_, &FrameStats::foreground);
    draw(t, scene);
    return out;
}

void BossArenaPresenter::show_wide_up(const BossScene& scene, std::vector<std::uint8_t>& pixels,
                                      bool show_count, bool present_now, bool draw_hud,
                                      const std::vector<DirtyRect>* rects, const void* key) {
    {
        const Section upload(stats_, &FrameStats::upload);
        // A key marks pixels that come from the composed frame with its changed rectangles.
        // Without one the whole picture is uploaded, as for the canvas upscaled afresh.
        if (key != nullptr) {
            surface_.upload_dirty(pixels, widescreen_.wide_width, rects, key);
        } else {
            surface_.upload(pixels, widescreen_.wide_width, LevelSurface::Res::output);
        }
    }
    surface_.show(surface_.wide_texture_for(widescreen_.wide_width), nullptr);
    // The vector HUD goes over the picture, so it must come after `show` and before `present`.
    // Classic HUD parts are already in the pixels.
    if (draw_hud && vector_hud()) hud_overlay_wide(scene, show_count);
    if (present_now) {
        const Section swap(stats_, &FrameStats::swap);
        surface_.present();
    }
}

void BossArenaPresenter::hud_overlay_wide(const BossScene& scene, bool show_count) {
    // The key has to cover whatever draw_into shows, such as lives, bar edge, notice and layout; a
    // value left out could change without the overlay being redrawn.
    const std::uint64_t key =
        boss_hud_key(scene.fight.player.lives, bar_edge(scene.fight), show_count, true, widescreen_.margin,
                     widescreen_.wide_width, hud_.bar, scene.notice);
    int w = 0;
    int h = 0;
    if (surface_.overlay.begin(surface_.renderer, surface_.text, w, h, key)) {
        hud_.draw_into(surface_.overlay.canvas(), surface_.text, scene, show_count, widescreen_.margin,
                       widescreen_.wide_width);
    }
    // Flushed whether or not it was redrawn, as each shown picture needs the HUD on top again.
    surface_.overlay.flush(surface_.renderer, surface_.overlay_target.width, surface_.overlay_target.height);
}

}  // namespace quorlix::presentation
