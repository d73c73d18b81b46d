#include "presentation/screens/transition_player.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "presentation/level/offscreen.h"
#include "presentation/render/entity_draw.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/widescreen_presenter.h"
#include "presentation/screens/fade.h"
#include "presentation/screens/secret_slide.h"
#include "presentation/screens/wide_transition.h"

namespace quorlix::presentation {

namespace {

// Gives the buffer's memory back: assigning `{}` would only empty it.
void free_pixels(std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t>().swap(pixels);
}

// One frame: present, dump, pace, poll.
bool show_frame(TransitionShellCtx& ctx, FrameBuffer& work, TransitionKind kind) {
    ctx.host.present(work);
    if (ctx.dumps != nullptr)
        dump_frame(ctx.dump_folder, "trans", static_cast<int>(kind), ctx.dumps->transition, work.pixels.data(),
                   work.width, work.height);
    return ctx.pace_and_poll();
}

bool play_fade(TransitionShellCtx& ctx, FrameBuffer& work, const FrameBuffer& source, double t) {
    fade_rgba(work.pixels, source.pixels, t);
    work.width = source.width;
    work.height = source.height;
    return show_frame(ctx, work, TransitionKind::fade);
}

void fade_counted(TransitionShellCtx& ctx, FrameBuffer& work, const FrameBuffer& out, const FrameBuffer& in) {
    const int n = counted_fade_steps(ctx.smooth);
    for (int k = 0; k <= n; ++k) {
        if (!play_fade(ctx, work, out, static_cast<double>(k) / n)) return;
    }
    for (int k = n; k >= 0; --k) {
        if (!play_fade(ctx, work, in, static_cast<double>(k) / n)) return;
    }
}

void fade_timed(TransitionShellCtx& ctx, FrameBuffer& work, const FrameBuffer& out, const FrameBuffer& in) {
    std::uint32_t start = SDL_GetTicks();
    for (double dark = 0.0; dark < 1.0;) {
        dark = timed_fade_ramp(SDL_GetTicks() - start);
        if (!play_fade(ctx, work, out, dark)) return;
    }
    start = SDL_GetTicks();
    for (double ramp = 0.0; ramp < 1.0;) {
        ramp = timed_fade_ramp(SDL_GetTicks() - start);
        if (!play_fade(ctx, work, in, 1.0 - ramp)) return;
    }
}

void slide(TransitionShellCtx& ctx, FrameBuffer& work, const FrameBuffer& out, const FrameBuffer& in,
           TransitionKind kind, char dir) {
    const SlidePlan plan = slide_plan(kind, ctx.smooth);
    const int total = plan.total();
    const bool timed = timed_transition(ctx.smooth, ctx.unthrottled);
    const std::uint32_t total_ms =
        transition_delay_ms(ctx.smooth, ctx.tick_ms) * static_cast<std::uint32_t>(total);
    const SecretSlide arc = make_secret_slide(kind, ctx.slide_x0, ctx.slide_x1, ctx.slide_y1,
                                              ctx.state != nullptr && ctx.state->facing_left != 0);
    const std::uint32_t start = SDL_GetTicks();
    for (int m = 1;; ++m) {
        double p = 0.0;
        double pos = 0.0;
        if (timed) {
            p = timed_slide_progress(SDL_GetTicks() - start, total_ms, total);
            pos = p * total;
        } else {
            p = static_cast<double>(m) / total;
            pos = m;
        }
        const double a = std::min(pos / plan.slide, 1.0);
        const SlideOffsets at = slide_offsets(kind, dir, work.width, work.height, a);
        fill_black_around(work.pixels, work.width, work.height,
                          pasted_rect(work.width, work.height, out.width, out.height, at.out_x, at.out_y),
                          pasted_rect(work.width, work.height, in.width, in.height, at.in_x, at.in_y));
        paste_frame(work, out, at.out_x, at.out_y);
        paste_frame(work, in, at.in_x, at.in_y);
        if (kind == TransitionKind::secret_exit && ctx.assets != nullptr) {
            RenderTarget target = ctx.host.target(work);
            draw_secret_arc(arc, target, *ctx.assets, pos, m, ctx.draw_log);
        }
        if (!show_frame(ctx, work, kind)) return;
        if (timed ? p >= 1.0 : m >= total) return;
    }
}

// A scroll or fade on the wide canvas: the panorama, or the wide player
// between the captured outgoing canvas and the new screen widened.
void play_wide_screen_change(Loaded& level, const core::SystemsState& s, const PrevFrame& prev,
                             TransitionState& ts, TransitionShellCtx& ctx, const BackgroundHook& hook) {
    WidescreenPresenter& wide = *ctx.wide;
    const bool has_margins = wide.active && wide.shows_margins();
    FrameBuffer canvas = make_frame(320, 200);
    RenderTarget target = target_over(canvas);
    draw_background(target, s, level.assets, hook);
    draw_entities(target, s, level.assets, true);
    if (ctx.ws_debug) {
        std::fprintf(stderr, "[WS-TRANS] kind=%d dir=%c %d->%d cave=%d secret=%d => %s\n",
                     static_cast<int>(ts.kind), ts.dir, prev.screen, s.screen, s.in_cave, s.in_secret,
                     ts.panorama ? "panorama" : "legacy");
    }
    if (ts.panorama) {
        play_panorama_wide(ctx, prev.screen, s.screen, canvas);
        return;
    }
    std::vector<std::uint8_t> incoming;
    if (has_margins) {
        wide.wrap_wide_static(canvas, incoming, s);
    } else {
        wide.wrap_wide_bezel(canvas, incoming);
    }
    play_transition_wide(ctx, ts.wide, incoming, ts.kind, ts.dir);
}

}  // namespace

TransitionState make_transition_state(int width, int height) {
    TransitionState ts;
    ts.frame.width = std::max(width, 0);
    ts.frame.height = std::max(height, 0);
    return ts;
}

void release_transition_buffers(TransitionState& ts) {
    free_pixels(ts.frame.pixels);
    free_pixels(ts.wide);
    free_pixels(ts.slide_wide);
    ts.slide_wide_ready = false;
}

bool TransitionShellCtx::pace_and_poll() {
    if (!unthrottled) {
        const std::uint32_t delay = transition_delay_ms(smooth, tick_ms);
        const std::uint32_t now = SDL_GetTicks();
        if (last_present_ms != 0 && now - last_present_ms < delay) SDL_Delay(delay - (now - last_present_ms));
        last_present_ms = SDL_GetTicks();
    }
    if (poll_screen_events(window)) return true;
    window_closed = true;
    return false;
}

std::string transition_dump_name(const std::string& folder, const char* name, int kind, int number) {
    char tail[64];
    if (kind >= 0) {
        std::snprintf(tail, sizeof tail, "_k%d_%04d.bmp", kind, number);
    } else {
        std::snprintf(tail, sizeof tail, "_%04d.bmp", number);
    }
    return folder + "/" + name + tail;
}

void dump_frame(const OptionalText& folder, const char* name, int kind, int& counter,
                const std::uint8_t* pixels, int width, int height) {
    if (!folder) return;
    const int number = counter++;
    save_rgba_image(pixels, width, height, transition_dump_name(*folder, name, kind, number));
}

PastedRect pasted_rect(int width, int height, int src_width, int src_height, int x, int y) {
    return {std::max(0, x), std::max(0, y), std::min(width, x + src_width), std::min(height, y + src_height)};
}

void fill_black_around(std::span<std::uint8_t> pixels, int width, int height, const PastedRect& a,
                       const PastedRect& b) {
    static constexpr std::uint8_t kBlack[4] = {0, 0, 0, 255};
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row =
            pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4U;
        // The row's covered spans, left one first.
        std::pair<int, int> spans[2];
        int count = 0;
        for (const PastedRect* r : {&a, &b}) {
            if (y >= r->y0 && y < r->y1 && r->x0 < r->x1) spans[count++] = {r->x0, r->x1};
        }
        if (count == 2 && spans[1].first < spans[0].first) std::swap(spans[0], spans[1]);
        int x = 0;
        for (int i = 0; i <= count; ++i) {
            const int end = i < count ? std::clamp(spans[i].first, 0, width) : width;
            for (; x < end; ++x) std::memcpy(row + static_cast<std::size_t>(x) * 4U, kBlack, 4);
            if (i < count) x = std::max(x, std::min(spans[i].second, width));
        }
    }
}

void paste_frame(FrameBuffer& dst, const FrameBuffer& src, int x, int y) {
    const int x0 = std::max(0, x);
    const int x1 = std::min(dst.width, x + src.width);
    if (x0 >= x1) return;
    const int y0 = std::max(0, y);
    const int y1 = std::min(dst.height, y + src.height);
    const std::size_t run = static_cast<std::size_t>(x1 - x0) * 4;
    for (int row = y0; row < y1; ++row) {
        const std::size_t from = (static_cast<std::size_t>(row - y) * src.width + (x0 - x)) * 4;
        const std::size_t to = (static_cast<std::size_t>(row) * dst.width + x0) * 4;
        std::memcpy(&dst.pixels[to], &src.pixels[from], run);
    }
}

void play_transition(TransitionShellCtx& ctx, const FrameBuffer& outgoing, const FrameBuffer& incoming,
                     TransitionKind kind, char dir) {
    FrameBuffer work = make_frame(outgoing.width, outgoing.height);
    if (kind == TransitionKind::fade) {
        if (timed_transition(ctx.smooth, ctx.unthrottled)) {
            fade_timed(ctx, work, outgoing, incoming);
        } else {
            fade_counted(ctx, work, outgoing, incoming);
        }
    } else if (kind != TransitionKind::none) {
        slide(ctx, work, outgoing, incoming, kind, dir);
    }
}

LevelTransitionHost::LevelTransitionHost(Loaded& level, FramePresenter& presenter)
    : level_(level), presenter_(presenter) {}

void LevelTransitionHost::present(FrameBuffer& frame) {
    presenter_.present(frame, true, true);
}

RenderTarget LevelTransitionHost::target(FrameBuffer& frame) {
    const LevelSurface* surface = presenter_.surface;
    if (surface == nullptr) return hd_target(frame, false, {1, &level_.hd_cache, nullptr, level_.backgrounds});
    return hd_target(frame, surface->hd,
                     {surface->scale, &level_.hd_cache, &surface->hd_profile, level_.backgrounds});
}

void LevelTransitionHost::compose_static(int screen, FrameBuffer& out, LevelRenderAssets* keep,
                                         const std::vector<LevelRenderAssets::TileDraw>* extra,
                                         bool live_entities, bool post_monsters) {
    compose_surface_screen_static(level_, screen, out, keep, extra, live_entities, post_monsters);
}

void LevelTransitionHost::compose_wide_native(int screen, int margin, const FrameBuffer* backdrop,
                                              std::vector<std::uint8_t>& out) {
    compose_surface_screen_wide_native(level_, screen, margin, backdrop, out);
}

void LevelTransitionHost::build_assets(int screen, LevelRenderAssets& assets, core::SystemsState& state) {
    build_surface_screen_assets(level_, screen, assets, state);
}

TransitionShellCtx make_transition_ctx(Loaded& level, FramePresenter& presenter, WidescreenPresenter* wide,
                                       const TransitionState& ts, const TransitionEnv& env,
                                       TransitionHost& host) {
    TransitionShellCtx ctx(host);
    LevelSurface* surface = presenter.surface;
    ctx.window = surface != nullptr ? surface->window : nullptr;
    ctx.draw_log = env.draw_log;
    ctx.tick_ms = env.tick_ms;
    ctx.smooth = env.smooth;
    ctx.unthrottled = env.unthrottled;
    ctx.scale = surface != nullptr ? surface->scale : 1;
    ctx.hd_profile = surface != nullptr ? &surface->hd_profile : nullptr;
    ctx.cache = &level.hd_cache;
    ctx.state = &level.state();
    ctx.assets = &level.assets;
    ctx.screen_count = static_cast<int>(level.tiles.screens.size());
    ctx.slide_x0 = ts.slide_x0;
    ctx.slide_x1 = ts.slide_x1;
    ctx.slide_y1 = ts.slide_y1;
    ctx.wide = wide;
    if (surface != nullptr) {
        ctx.dump_folder = surface->switches.dump_transition;
        ctx.dumps = &surface->services.dumps;
        ctx.ws_debug = surface->switches.ws_debug;
    }
    return ctx;
}

bool transition_runs_wide(const TransitionState& ts, const WidescreenPresenter* wide) {
    const bool slide = ts.kind == TransitionKind::secret_enter || ts.kind == TransitionKind::secret_exit;
    return !slide && ts.use_wide && wide != nullptr;
}

bool transition_on_wide_canvas(const TransitionState& ts, const WidescreenPresenter* wide) {
    const bool slide = ts.kind == TransitionKind::secret_enter || ts.kind == TransitionKind::secret_exit;
    return ts.use_wide && wide != nullptr && (!slide || ts.slide_wide_ready);
}

bool play_screen_transition(Loaded& level, const core::SystemsState& shown, const PrevFrame& prev,
                            TransitionState& ts, FramePresenter& presenter, WidescreenPresenter* wide,
                            FrameBuffer& level_frame, const BackgroundHook& hook, const TransitionEnv& env) {
    LevelTransitionHost host(level, presenter);
    TransitionShellCtx ctx = make_transition_ctx(level, presenter, wide, ts, env, host);
    ctx.state = &shown;
    // Given back before the wide players take their own canvases, which the
    // peak would otherwise hold besides (at 6x some 9 and 14 MB): the 4:3
    // outgoing picture, not shown, and the wide frame's composer, which
    // composes the new screen whole anyway.
    if (transition_on_wide_canvas(ts, wide)) {
        free_pixels(ts.frame.pixels);
        wide->frame = DirtyFrame{};
    }
    if (ts.kind == TransitionKind::secret_enter || ts.kind == TransitionKind::secret_exit) {
        play_secret_slide(level, shown, ts, presenter, level_frame, ctx, hook);
    } else if (transition_runs_wide(ts, wide)) {
        play_wide_screen_change(level, shown, prev, ts, ctx, hook);
    } else {
        play_transition(ctx, ts.frame, level_frame, ts.kind, ts.dir);
    }
    ts.kind = TransitionKind::none;
    release_transition_buffers(ts);
    return !ctx.window_closed;
}

}  // namespace quorlix::presentation
