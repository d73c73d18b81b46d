/*
 * Plays the pending screen change to its end inside one call. `play_screen_transition` gathers the
 * settings into a shell, frees buffers the chosen route will not read, and hands over to the
 * secret slide, the wide players or `play_transition`. The players here build each picture in a
 * work frame and pass it through `show_frame`, which presents, dumps, waits and polls. A close
 * request makes that return false, which ends the player's loop, and the shell remembers it for
 * the final result. Afterwards the kind is reset and the transition's buffers are released.
 */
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
bool show_frame(TransitionShell& shell, FrameBuffer& work, TransitionKind kind) {
    shell.host().present(work);
    shell.dump("trans", static_cast<int>(kind), &DumpNumbers::transition, work.pixels.data(), work.width,
               work.height);
    return shell.pace_and_poll();
}

// Each step starts again from the untouched source, so darkening does not build up from frame to
// frame. The work frame takes the source's size, since the two pictures may differ in size.
bool play_fade(TransitionShell& shell, FrameBuffer& work, const FrameBuffer& source, double t) {
    fade_rgba(work.pixels, source.pixels, t);
    work.width = source.width;
    work.height = source.height;
    return show_frame(shell, work, TransitionKind::fade);
}

// Shows n + 1 frames for each picture, both ends included: with n = 4 the darkness runs 0, 0.25,
// 0.5, 0.75, 1 and then back, ten frames with two black ones in the middle. n must be above zero,
// because k / n is worked out even for k = 0.
void fade_counted(TransitionShell& shell, FrameBuffer& work, const FrameBuffer& out, const FrameBuffer& in) {
    const int n = counted_fade_steps(shell.env().smooth);
    for (int k = 0; k <= n; ++k) {
        if (!play_fade(shell, work, out, static_cast<double>(k) / n)) return;
    }
    for (int k = n; k >= 0; --k) {
        if (!play_fade(shell, work, in, static_cast<double>(k) / n)) return;
    }
}

// Takes the darkness from the clock, so a slow machine shows fewer steps instead of a longer fade.
// The loop condition is tested after the frame is shown, so the full ramp value still gets its
// frame before the loop ends.
void fade_timed(TransitionShell& shell, FrameBuffer& work, const FrameBuffer& out, const FrameBuffer& in) {
    std::uint32_t start = SDL_GetTicks();
    for (double dark = 0.0; dark < 1.0;) {
        dark = timed_fade_ramp(SDL_GetTicks() - start);
        if (!play_fade(shell, work, out, dark)) return;
    }
    // The clock starts again for the second half; with the old start the ramp would already be
    // complete and the new picture would appear at once.
    start = SDL_GetTicks();
    for (double ramp = 0.0; ramp < 1.0;) {
        ramp = timed_fade_ramp(SDL_GetTicks() - start);
        if (!play_fade(shell, work, in, 1.0 - ramp)) return;
    }
}

// Moves both pictures across the work frame, by frame count or by the clock. `pos` is the place in
// the plan, measured in frames either way, so offsets and arc share the same arithmetic in both
// modes.
void slide(TransitionShell& shell, const TransitionScene& scene, FrameBuffer& work, const FrameBuffer& out,
           const FrameBuffer& in, TransitionKind kind, char dir) {
    const TransitionValues& v = shell.values();
    const SlidePlan plan = slide_plan(kind, v.env.smooth);
    const int total = plan.total();
    const bool timed = timed_transition(v.env.smooth, v.env.unthrottled);
    // The length the counted slide would have at its normal pace: 24 frames of 10 ms make 240 ms,
    // whatever number of frames the clock then allows.
    const std::uint32_t total_ms =
        transition_delay_ms(v.env.smooth, v.env.tick_ms) * static_cast<std::uint32_t>(total);
    const SecretSlide arc =
        make_secret_slide(kind, v.slide_x0, v.slide_x1, v.slide_y1, scene.state.facing_left != 0);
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
        // The pictures may arrive before the plan ends. With a slide part of 20 in a total of 30,
        // `pos` 10 puts them halfway, and from 20 on they rest in place while `pos` still advances
        // for the arc.
        const double a = std::min(pos / plan.slide, 1.0);
        const SlideOffsets at = slide_offsets(kind, dir, work.width, work.height, a);
        // The work frame still holds the frame before, so the parts neither picture covers are
        // blackened. The rectangles must use the same offsets as the two pastes below, or old
        // pixels would stay or gaps would open.
        fill_black_around(work.pixels, work.width, work.height,
                          pasted_rect(work.width, work.height, out.width, out.height, at.out_x, at.out_y),
                          pasted_rect(work.width, work.height, in.width, in.height, at.in_x, at.in_y));
        paste_frame(work, out, at.out_x, at.out_y);
        paste_frame(work, in, at.in_x, at.in_y);
        if (kind == TransitionKind::secret_exit) {
            RenderTarget target = shell.host().target(work);
            draw_secret_arc(arc, target, scene.assets, pos, m, shell.draw_log());
        }
        if (!show_frame(shell, work, kind)) return;
        // Tested after the frame is shown, so the end position is seen before the slide returns.
        if (timed ? p >= 1.0 : m >= total) return;
    }
}

// A scroll or fade on the wide canvas: the panorama, or the wide player
// between the captured outgoing canvas and the new screen widened.
void play_wide_screen_change(Loaded& level, const core::SystemsState& s, const PrevFrame& prev,
                             TransitionState& ts, TransitionShell& shell, WidescreenPresenter& wide,
                             const BackgroundHook& hook) {
    // The new screen is drawn afresh at 320x200 from the given state, because the wide routes do
    // not read the level frame.
    const bool has_margins = wide.active && wide.shows_margins();
    FrameBuffer canvas = make_frame(320, 200);
    RenderTarget target = target_over(canvas);
    draw_background(target, s, level.assets, hook);
    draw_entities(target, s, level.assets, true);
    if (shell.values().ws_debug) {
        std::fprintf(stderr, "[WS-TRANS] kind=%d dir=%c %d->%d cave=%d secret=%d => %s\n",
                     static_cast<int>(ts.kind), ts.dir, prev.screen, s.screen, s.in_cave, s.in_secret,
                     ts.panorama ? "panorama" : "legacy");
    }
    // The panorama works from the two screen numbers and the new canvas; the captured outgoing
    // canvas in `ts.wide` is used only by the route below.
    if (ts.panorama) {
        play_panorama_wide(shell, wide, {s, level.assets}, prev.screen, s.screen, canvas);
        return;
    }
    std::vector<std::uint8_t> incoming;
    // The new screen has to be widened before the player starts: with the widescreen margins when
    // they are showing, otherwise with the bezel.
    if (has_margins) {
        wide.wrap_wide_static(canvas, incoming, s);
    } else {
        wide.wrap_wide_bezel(canvas, incoming);
    }
    play_transition_wide(shell, wide, {s, level.assets}, ts.wide, incoming, ts.kind, ts.dir);
}

}  // namespace

// Sets only the size, with negative values raised to 0; no pixels are allocated here.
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
    // Cleared together with the pixels, since `transition_on_wide_canvas` trusts this flag and
    // would otherwise report a slide canvas that is already gone.
    ts.slide_wide_ready = false;
}

TransitionShell::TransitionShell(TransitionHost& host, SDL_Window* window, enhance::HdAssetCache& cache,
                                 const std::string& hd_profile, DumpNumbers& dumps, StreamedOutput* draw_log,
                                 const TransitionValues& values)
    : host_(host),
      window_(window),
      cache_(cache),
      hd_profile_(hd_profile),
      dumps_(dumps),
      draw_log_(draw_log),
      values_(values) {}

void TransitionShell::dump(const char* name, int kind, int DumpNumbers::*counter, const std::uint8_t* pixels,
                           int width, int height) {
    dump_frame(values_.dump_folder, name, kind, dumps_, counter, pixels, width, height);
}

// Waits out the rest of the frame's time, then polls for a close. It is called after the present,
// so drawing and presenting count towards the delay: with a delay of 16 ms and 10 ms gone since
// the last stamp, it sleeps 6.
bool TransitionShell::pace_and_poll() {
    if (!values_.env.unthrottled) {
        const std::uint32_t delay = transition_delay_ms(values_.env.smooth, values_.env.tick_ms);
        const std::uint32_t now = SDL_GetTicks();
        // A stamp of 0 means no frame has been timed yet, so the first one is not delayed. The
        // unsigned difference stays right when the tick counter wraps.
        if (last_present_ms_ != 0 && now - last_present_ms_ < delay)
            SDL_Delay(delay - (now - last_present_ms_));
        // Read again after the sleep, so the next frame is measured from the end of this wait.
        last_present_ms_ = SDL_GetTicks();
    }
    if (poll_screen_events(window_)) return true;
    // Nothing here clears this again. The players return no result, so this flag is how the close
    // reaches `play_screen_transition`.
    window_closed_ = true;
    return false;
}

// With folder "out", name "trans" and number 7, kind 2 gives "out/trans_k2_0007.bmp" and a
// negative kind gives "out/trans_0007.bmp".
std::string transition_dump_name(const std::string& folder, const char* name, int kind, int number) {
    char tail[64];
    if (kind >= 0) {
        std::snprintf(tail, sizeof tail, "_k%d_%04d.bmp", kind, number);
    } else {
        std::snprintf(tail, sizeof tail, "_%04d.bmp", number);
    }
    return folder + "/" + name + tail;
}

void dump_frame(const OptionalText& folder, const char* name, int kind, DumpNumbers& dumps,
                int DumpNumbers::*counter, const std::uint8_t* pixels, int width, int height) {
    if (!folder) return;
    // The number is used up before the save is tried, so a failed save leaves a gap in the
    // numbering. Without a folder the counter does not move.
    const std::string path = transition_dump_name(*folder, name, kind, (dumps.*counter)++);
    dumps.written(path, save_rgba_image(pixels, width, height, path));
}

// The part of the frame a paste covers, with exclusive right and bottom edges. A picture wholly
// outside gives an empty or inverted rectangle: at x = -400 a 320-wide picture has x0 = 0 and x1 =
// -80. Users must test x0 < x1, as `fill_black_around` does.
PastedRect pasted_rect(int width, int height, int src_width, int src_height, int x, int y) {
    return {std::max(0, x), std::max(0, y), std::min(width, x + src_width), std::min(height, y + src_height)};
}

// Writes only the pixels outside both rectangles and leaves the covered ones to the pastes that
// follow. On a 320-wide row with spans 0 to 200 and 220 to 320, just 200 to 219 turn black. A
// buffer too small for the given size is left untouched.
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
        // The sweep below runs from left to right once, so the spans must be in order; otherwise
        // the gap before the left one would be judged from the wrong side.
        if (count == 2 && spans[1].first < spans[0].first) std::swap(spans[0], spans[1]);
        int x = 0;
        // One round more than there are spans: the last one fills from the final span to the right
        // edge, or the whole row when nothing covers it.
        for (int i = 0; i <= count; ++i) {
            const int end = i < count ? std::clamp(spans[i].first, 0, width) : width;
            for (; x < end; ++x) std::memcpy(row + static_cast<std::size_t>(x) * 4U, kBlack, 4);
            // Never steps back: with spans 0 to 200 and 50 to 100, x stays at 200 after the
            // second, so pixels the first span covers are not blackened.
            if (i < count) x = std::max(x, std::min(spans[i].second, width));
        }
    }
}

// Copies row by row, so the two frames must be separate buffers, and each must hold width * height
// * 4 bytes, which is not checked here.
void paste_frame(FrameBuffer& dst, const FrameBuffer& src, int x, int y) {
    const int x0 = std::max(0, x);
    const int x1 = std::min(dst.width, x + src.width);
    // Needed before `run` is computed, since a negative width would turn into a huge unsigned
    // length. No such test is needed for the rows, as the loop simply does not start.
    if (x0 >= x1) return;
    const int y0 = std::max(0, y);
    const int y1 = std::min(dst.height, y + src.height);
    const std::size_t run = static_cast<std::size_t>(x1 - x0) * 4;
    for (int row = y0; row < y1; ++row) {
        // The clipped left part is skipped in the source: a 320-wide picture at x = -40 on a
        // 320-wide frame copies 280 pixels per row, starting at source column 40.
        const std::size_t from = (static_cast<std::size_t>(row - y) * src.width + (x0 - x)) * 4;
        const std::size_t to = (static_cast<std::size_t>(row) * dst.width + x0) * 4;
        std::memcpy(&dst.pixels[to], &src.pixels[from], run);
    }
}

// A fade follows the clock or counts frames depending on the settings; other kinds go to `slide`,
// which makes the same choice itself. The kind `none` shows no frame.
void play_transition(TransitionShell& shell, const TransitionScene& scene, const FrameBuffer& outgoing,
                     const FrameBuffer& incoming, TransitionKind kind, char dir) {
    FrameBuffer work = make_frame(outgoing.width, outgoing.height);
    if (kind == TransitionKind::fade) {
        if (timed_transition(shell.env().smooth, shell.env().unthrottled)) {
            fade_timed(shell, work, outgoing, incoming);
        } else {
            fade_counted(shell, work, outgoing, incoming);
        }
    } else if (kind != TransitionKind::none) {
        slide(shell, scene, work, outgoing, incoming, kind, dir);
    }
}

LevelTransitionHost::LevelTransitionHost(Loaded& level, LevelFrameSink& presenter)
    : level_(level), presenter_(presenter) {}

void LevelTransitionHost::present(FrameBuffer& frame) {
    presenter_.present(frame, true, true);
}

RenderTarget LevelTransitionHost::target(FrameBuffer& frame) {
    const LevelSurface* surface = presenter_.level_surface();
    // Without a surface the target is plain, at scale 1 and with no profile; with one, the HD
    // setting, scale and profile are read anew at each call.
    if (surface == nullptr)
        return hd_target(frame, false, {1, &level_.hd_cache, nullptr, level_.backgrounds});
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

// Leaves the secret slides out even when they have a wide canvas, because `play_screen_transition`
// sends them to their own player.
bool transition_runs_wide(const TransitionState& ts, const WidescreenPresenter* wide) {
    const bool slide = ts.kind == TransitionKind::secret_enter || ts.kind == TransitionKind::secret_exit;
    return !slide && ts.use_wide && wide != nullptr;
}

bool transition_on_wide_canvas(const TransitionState& ts, const WidescreenPresenter* wide) {
    const bool slide = ts.kind == TransitionKind::secret_enter || ts.kind == TransitionKind::secret_exit;
    // A scroll or fade gets the same answer here as from `transition_runs_wide`; a secret slide
    // also needs its own wide canvas to be ready.
    return ts.use_wide && wide != nullptr && (!slide || ts.slide_wide_ready);
}

bool play_screen_transition(Loaded& level, const core::SystemsState& shown, const PrevFrame& prev,
                            TransitionState& ts, LevelFrameSink& presenter, WidescreenPresenter* wide,
                            FrameBuffer& level_frame, const BackgroundHook& hook, const TransitionEnv& env,
                            StreamedOutput* draw_log) {
    LevelTransitionHost host(level, presenter);
    LevelSurface* surface = presenter.level_surface();
    TransitionValues values;
    values.env = env;
    values.scale = surface != nullptr ? surface->scale : 1;
    values.screen_count = static_cast<int>(level.tiles.screens.size());
    values.slide_x0 = ts.slide_x0;
    values.slide_x1 = ts.slide_x1;
    values.slide_y1 = ts.slide_y1;
    // Without a surface there is nothing to dump and no profile: a numbering
    // of its own that no frame advances.
    const std::string no_profile;
    // Declared before the shell, like the empty profile above, so that both still exist for as
    // long as the shell may refer to them.
    DumpNumbers no_dumps;
    if (surface != nullptr) {
        values.dump_folder = surface->switches.dump_transition;
        values.ws_debug = surface->switches.ws_debug;
    }
    TransitionShell shell(host, surface != nullptr ? surface->window : nullptr, level.hd_cache,
                          surface != nullptr ? surface->hd_profile : no_profile,
                          surface != nullptr ? surface->services.dumps : no_dumps, draw_log, values);
    // Given back before the wide players take their own canvases, which the
    // peak would otherwise hold besides (at 6x some 9 and 14 MB): the 4:3
    // outgoing picture, not shown, and the wide frame's composer, which
    // composes the new screen whole anyway.
    if (transition_on_wide_canvas(ts, wide)) {
        // `play_transition` reads this picture, and it cannot be reached after the release: a
        // scroll or fade that passes this test also passes `transition_runs_wide` below.
        free_pixels(ts.frame.pixels);
        wide->frame = DirtyFrame{};
    }
    if (ts.kind == TransitionKind::secret_enter || ts.kind == TransitionKind::secret_exit) {
        play_secret_slide(level, shown, ts, presenter, level_frame, shell, wide, hook);
    } else if (transition_runs_wide(ts, wide)) {
        play_wide_screen_change(level, shown, prev, ts, shell, *wide, hook);
    } else {
        play_transition(shell, {shown, level.assets}, ts.frame, level_frame, ts.kind, ts.dir);
    }
    // Reset even when the window was closed midway, so the same transition is not left pending.
    ts.kind = TransitionKind::none;
    release_transition_buffers(ts);
    return !shell.window_closed();
}

}  // namespace quorlix::presentation
