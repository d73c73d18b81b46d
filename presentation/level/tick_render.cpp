#include "presentation/level/tick_render.h"

#include <cstdio>

#include "presentation/diagnostics/debug_overlays.h"
#include "presentation/level/offscreen.h"
#include "presentation/level/smooth_motion.h"
#include "presentation/level/trace_line.h"
#include "presentation/render/entity_draw.h"
#include "presentation/render/image_dump.h"
#include "presentation/unthrottled.h"
#include "systems/level_steps.h"

namespace quorlix::presentation {

namespace {

constexpr double kWarmLimitMs = 64.925;  // ten more than the DOS tick

double ms_since(std::uint64_t start) {
    return static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

PaceClock sdl_pace_clock() {
    return {[] { return SDL_GetTicks(); }, [](std::uint32_t ms) { SDL_Delay(ms); }};
}

}  // namespace

bool TickRender::smooth() const {
    return options->smooth_motion && options->play_frames <= 0 && options->play_shot.empty();
}

RenderTarget TickRender::target(bool advance) {
    RenderTarget t = target_over(*frame);
    if (surface->hd && frame->width == 320 * scale) {
        t.scale = scale;
        t.cache = &loaded->hd_cache;
        t.scaler = &surface->hd_profile;
    }
    t.advance = advance;
    blit_log.clear();
    t.blit_log = &blit_log;
    return t;
}

void TickRender::compose(const BackgroundHook& fn) {
    compose_start = SDL_GetPerformanceCounter();
    RenderTarget t = target(true);
    core::SystemsState& state = loaded->state();
    draw_background(t, state, loaded->assets, fn);
    draw_entities(t, state, loaded->assets, true);
    fx->draw(t, *loaded);
}

void TickRender::advance_once(enhance::BannerPresenter& banner) {
    core::SystemsState& state = loaded->state();
    banner.arm_on_level_start();
    if (fx->tail > 0) --fx->tail;
    systems::advance_effect_timers(state);
    presenter->draw_hud_for(*frame);
    systems::advance_intro_countdown(state);
}

void TickRender::draw_debug_overlays() {
    const core::SystemsState& state = loaded->state();
    if (options->debug_collision) draw_debug_collision(*frame, state, scale);
    if (options->debug_entities) draw_debug_entities(*frame, state, loaded->assets.object_sprites, scale);
    if (options->debug_perf) {
        draw_debug_perf(*frame, loaded->font, loaded->assets.palette, diag->perf.fps, diag->perf.work_ms,
                        scale);
    }
}

bool TickRender::present(const PrevFrame& prev, const BackgroundHook& fn, bool bubbles, int tick_no) {
    core::SystemsState& state = loaded->state();
    if (!smooth()) {
        draw_debug_overlays();
        present_frame(fn);
        write_draw_log_line(diag->draw_log_file.get(), tick_no, 0, state);
        warm_ahead();
        return false;
    }
    const LogicPositions end = LogicPositions::capture(state);
    const bool now_cave_or_secret = state.in_cave != 0 || state.in_secret != 0;
    const bool snap = state.screen != prev.screen || prev.in_cave_or_secret != now_cave_or_secret;
    const auto draw = [&](int i, float t) { draw_subframe(i, t, snap, bubbles, end, fn, tick_no); };
    bool late = false;
    if (!vsync || g_unthrottled) {
        pace_timer_subframes(subframes, frame_ms, g_unthrottled, sdl_pace_clock(), draw);
    } else {
        late =
            pace_vsync_subframes(frame_ms, carry_ms, explicit_subframes, subframes, sdl_pace_clock(), draw);
    }
    fx->t = 1.0F;
    end.restore(state);
    warm_ahead();
    return late;
}

void TickRender::draw_subframe(int i, float t, bool snap, bool bubbles, const LogicPositions& end,
                               const BackgroundHook& fn, int tick_no) {
    core::SystemsState& state = loaded->state();
    fx->t = t;
    interpolate_positions(state, end, t, snap, smooth_x, smooth_y);
    std::vector<BubblePos> saved;
    const bool secret = state.in_secret != 0;
    if (bubbles && secret) {
        systems::FluidBubbleSystem& system = loaded->run.bubbles();
        saved = lerp_fluid_bubbles(system, t);
        if (diag->hooks.bubble_trace) {
            for (const systems::FluidBubble& b : system.bubbles) {
                const float dy = std::fabs(b.y - b.prev_y);
                if (b.speed > 1.2F || !(dy > 0.01F && dy <= 16.0F)) continue;
                std::fprintf(stderr, "[BUBTRACE] vy=%.2f f=%d sub=%d y=%.3f native_int=%d hd_int=%ld\n",
                             static_cast<double>(b.speed), tick_no, i, static_cast<double>(b.y),
                             static_cast<int>(b.y), std::lround(b.y * static_cast<float>(scale)));
                break;
            }
        }
    }
    RenderTarget t_target = target(false);
    t_target.smooth = true;
    t_target.player_x = smooth_x;
    t_target.player_y = smooth_y;
    draw_background(t_target, state, loaded->assets, fn);
    draw_entities(t_target, state, loaded->assets, true);
    fx->draw(t_target, *loaded);
    presenter->draw_hud_for(*frame);
    if (!saved.empty()) restore_fluid_bubbles(loaded->run.bubbles(), saved);
    draw_debug_overlays();
    present_frame(fn);
    write_draw_log_line(diag->draw_log_file.get(), tick_no, i, state);
    diag->trace_pace(i);
}

bool TickRender::wide_shows_screen() const {
    return wide != nullptr && wide->is_active();
}

void TickRender::present_frame(const BackgroundHook& fn) {
    if (wide_shows_screen()) {
        // No widescreen presenter draws the margins yet: the wide link stays inactive.
        presenter->present(*frame, true, true);
        return;
    }
    maybe_dump_steady(frame->pixels.data(), frame->width, frame->height);
    const core::SystemsState& state = loaded->state();
    const bool overlays = options->debug_collision || options->debug_entities || options->debug_perf;
    if (surface->has_vector_text() && frame->width == 320 * scale && !fn && state.in_secret == 0 &&
        !overlays) {
        presenter->present_steady(*frame, blit_log,
                                  static_bg_key(state, loaded->assets, scale, surface->hd_profile));
    } else {
        presenter->present(*frame, true, true);
    }
}

bool TickRender::capture_shot(const std::string& path, bool hd, SDL_Renderer* renderer,
                              const BackgroundHook&) {
    if (hd || wide_shows_screen()) {
        presenter->present(*frame, true, false);
        return capture_renderer_output(renderer, path);
    }
    return save_rgba_image(frame->pixels.data(), frame->width, frame->height, path);
}

void TickRender::warm_ahead() {
    const core::SystemsState& state = loaded->state();
    if (!surface->hd || scale < 2 || state.screen_changed != 0) return;
    const double spent = ms_since(compose_start);
    if (spent + warm_ms + 2.0 > kWarmLimitMs) return;
    const std::uint64_t started = SDL_GetPerformanceCounter();
    if (warmer && warm_screen != state.screen) warmer.reset();
    if (warmer) {
        warmer->step();
        if (warmer->done()) warmer.reset();
    } else {
        warmer = start_neighbour_bg_warm(*loaded, scale, surface->hd_profile);
        warm_screen = state.screen;
    }
    warm_ms = ms_since(started);
}

}  // namespace quorlix::presentation
