#include "presentation/boss/boss_ending.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "presentation/boss/boss_sprites.h"
#include "presentation/diagnostics/frame_stats_report.h"
#include "presentation/render/sprite_blit.h"
#include "presentation/render/texture_present.h"
#include "presentation/screens/level_ending.h"

namespace quorlix::presentation {
namespace {

const PaceClock& clock_of(BossEnding& e) {
    if (!e.clock.now_ms) e.clock = boss_pace_clock();
    return e.clock;
}

// One frame of a scene as a frame-statistics tick, closed however the frame ends.
class VictoryTick {
public:
    explicit VictoryTick(FrameStats* stats) : stats_(stats) {
        if (stats_ != nullptr) stats_->begin_tick();
    }
    ~VictoryTick() {
        if (stats_ != nullptr) stats_->end_tick();
    }
    VictoryTick(const VictoryTick&) = delete;
    VictoryTick& operator=(const VictoryTick&) = delete;

private:
    FrameStats* stats_;
};

bool poll(BossEnding& e) {
    if (e.poll) return e.poll();
    return poll_screen_events(e.surface != nullptr ? e.surface->window : nullptr);
}

void show(BossEnding& e, bool show_count) {
    if (e.show) {
        e.show(show_count);
    } else if (e.presenter != nullptr) {
        e.presenter->present_frame(show_count, true);
    }
}

void stop(BossEnding& e) {
    e.result->stop = 1;
}

// A target over the ending's frame: HD when the surface is and the frame is at its scale.
RenderTarget ending_target(BossEnding& e) {
    if (e.surface == nullptr) return target_over(*e.frame);
    return hd_target(*e.frame, e.surface->hd, {e.surface->scale, e.cache, &e.surface->hd_profile});
}

// The level-6 scene's background: the arena with the beaten boss's body and
// the part the victory renderers leave out.
std::vector<std::uint8_t> l6_background(const BossAssets& a) {
    FrameBuffer bg{320, 200, a.arena_live};
    bg.pixels.resize(kArenaBytes, 0);
    RenderTarget t = target_over(bg);
    if (!a.h3_sprites.empty()) blit_sprite(t, a.h3_sprites[0], a.palette, 80.0F, 7.0F, false);
    if (a.boss_sprites.size() >= 50) blit_sprite(t, a.boss_sprites[49], a.palette, 213.0F, 7.0F, false);
    return std::move(bg.pixels);
}

void wait_until(BossEnding& e, std::uint32_t start, std::uint32_t ms) {
    if (e.unthrottled) return;
    const PaceClock& c = clock_of(e);
    const std::uint32_t spent = c.now_ms() - start;
    if (spent < ms) c.delay_ms(ms - spent);
}

}  // namespace

FrameBuffer fade_source(const FrameBuffer& frame, int scale) {
    if (scale <= 1 || frame.width != 320 * scale || frame.height != 200 * scale) {
        FrameBuffer copy = frame;
        return copy;
    }
    FrameBuffer out = make_frame(320, 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const std::size_t from =
                (static_cast<std::size_t>(y * scale) * static_cast<std::size_t>(frame.width) +
                 static_cast<std::size_t>(x * scale)) *
                4U;
            std::memcpy(&out.pixels[(static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4U],
                        &frame.pixels[from], 4);
        }
    }
    return out;
}

void play_l2_victory(BossEnding& e, const BossEndingFight& f) {
    systems::BossRun& run = *f.run;
    while (e.result->stop == 0 && run.next_l2_victory_frame()) {
        const VictoryTick stats_tick(e.stats);
        const std::uint32_t start = clock_of(e).now_ms();
        RenderTarget t = ending_target(e);
        copy_arena_into(t, e.assets->arena_live);
        render_l2_victory_sprites(t, *e.assets, run.fight().player, run.victory_tick());
        if (!poll(e)) {
            stop(e);
            break;
        }
        show(e, false);
        wait_until(e, start, kL2VictoryFrameMs);
    }
}

void play_l6_victory(BossEnding& e, const BossEndingFight& f) {
    const std::vector<std::uint8_t> background = l6_background(*e.assets);
    systems::BossRun& run = *f.run;
    run.begin_l6_victory();
    const core::L6BossState& b = run.fight().l6;
    const core::BossPlayerState& p = run.fight().player;
    const auto picture = [&](const core::BossPlayerState& shown_player, bool smoothed, float y) {
        RenderTarget t = ending_target(e);
        t.smooth = smoothed;
        t.player_x = static_cast<float>(shown_player.x);
        t.player_y = y;
        render_l6_victory_frame(t, background, *e.assets, shown_player, b);
        show(e, true);
    };
    while (!run.l6_victory_done() && e.result->stop == 0) {
        const VictoryTick stats_tick(e.stats);
        const std::uint32_t start = clock_of(e).now_ms();
        const double started_ms = clock_of(e).precise();
        if (!poll(e)) stop(e);  // this tick is still played

        const systems::BossRun::Fall fall = run.step_l6_victory();
        const int y0 = fall.from;
        const int y1 = fall.to;

        if (!f.smooth || y1 == y0 || f.pacer == nullptr) {
            picture(p, false, static_cast<float>(p.y));
            wait_until(e, start, e.frame_ms);
            continue;
        }
        // Each sub-frame draws a copy of the player at its in-between row.
        const auto subframe = [&](float t) {
            core::BossPlayerState between = p;
            float shown = static_cast<float>(y1);
            if (std::abs(y1 - y0) <= 16) {
                between.y = y0 + static_cast<int>(std::lround(static_cast<double>(t) * (y1 - y0)));
                shown = static_cast<float>(y0) + t * static_cast<float>(y1 - y0);
            }
            if (f.smooth_pos != nullptr) *f.smooth_pos = {true, static_cast<float>(p.x), shown};
            picture(between, true, shown);
        };
        // Vsync-paced sub-frames stop before the tick's end; the rest of it is waited out.
        const double deadline_ms = started_ms + static_cast<double>(e.frame_ms);
        if (run_subframes(*f.pacer, e.unthrottled, clock_of(e), deadline_ms, subframe)) {
            wait_until(e, start, e.frame_ms);
        }
        if (f.smooth_pos != nullptr) f.smooth_pos->active = false;
    }
}

void play_boss_ending(BossEnding& e, const BossEndingFight& f, systems::ScoreTally& count) {
    if (e.result == nullptr || e.result->advance == 0 || e.result->stop != 0) return;
    if (f.animate) {
        if (e.stats != nullptr && e.stats->enabled) e.stats->restart();
        const int kind = f.run->fight().kind;
        if (kind == 2) play_l2_victory(e, f);
        if (kind == 6) play_l6_victory(e, f);
        if (e.stats != nullptr) report_frame_stats(*e.stats, kind, "victory", e.unthrottled);
    }
    if (e.result->stop == 0 && e.frame != nullptr && e.present_fn) {
        const int scale = e.surface != nullptr && e.surface->hd ? e.surface->scale : 1;
        if (!fade_to_black(fade_source(*e.frame, scale), e.present_fn, {}, kBossFadeSteps)) stop(e);
    }
    if (e.result->stop != 0) return;
    if (e.surface != nullptr && e.surface->renderer != nullptr) {
        int w = 0;
        int h = 0;
        if (SDL_GetRendererOutputSize(e.surface->renderer, &w, &h) == 0 && w > 0 && h > 0) {
            SDL_RenderSetLogicalSize(e.surface->renderer, w, h);
        }
    }
    // Without its screen the tally cannot run, and the run ends as if it was quit.
    const bool shown = e.tally_presenter != nullptr && e.tally_deps != nullptr &&
                       play_level_tally({.screen = *e.tally_presenter,
                                         .text_deps = *e.tally_deps,
                                         .font = e.assets->glyphs,
                                         .palette = e.assets->palette,
                                         .present = e.present_fn,
                                         .game_dir = e.game_dir,
                                         .audio = e.audio,
                                         .hd = e.surface != nullptr && e.surface->has_vector_text(),
                                         .sfx = e.sfx,
                                         .dump_folder = e.tally_dump},
                                        count);
    if (!shown) {
        e.result->stop = 1;
        e.result->quit = 1;
    }
}

}  // namespace quorlix::presentation
