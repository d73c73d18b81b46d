/*
 * Draws a tick's frame and brings it to the screen. `compose` draws the state into the frame by
 * one of three paths: put off while the wide canvas shows the screen, composed from changed
 * regions when conditions are steady, or drawn in full. `present` then shows it once, or in smooth
 * mode redraws it for each sub-frame from `subframe_view`, a copy with interpolated positions.
 * Flags carried between calls record who last drew the frame and which regions have not been shown
 * yet. Time left before the deadline goes into preparing a neighbouring background.
 */
#include "presentation/level/tick_render.h"

#include <cstdio>

#include "formats/hash.h"
#include "presentation/diagnostics/debug_overlays.h"
#include "presentation/level/offscreen.h"
#include "presentation/level/smooth_motion.h"
#include "presentation/level/trace_line.h"
#include "presentation/render/dirty_rects.h"
#include "presentation/render/entity_draw.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/tick_pacer.h"
#include "systems/level_steps.h"

namespace quorlix::presentation {

namespace {

constexpr double kWarmLimitMs = 64.925;  // ten more than the DOS tick
constexpr int kSecretClipRows = 169;

// The key of the background's base (the picture or fill colour and the top
// strip, without tiles): what `draw_bg_base` draws from.
std::uint64_t bg_base_key(const core::SystemsState& state, const LevelRenderAssets& assets, int scale,
                          const std::string& profile) {
    using formats::hash_fold;
    // Any input of the base that is left out of this key would let `compose_steady` go on using an
    // outdated base.
    std::uint64_t h = formats::hash_text(profile);
    for (const std::int64_t v :
         {std::int64_t{state.level}, std::int64_t{state.in_cave != 0}, std::int64_t{state.cave_id},
          std::int64_t{state.in_secret != 0}, std::int64_t{scale}, std::int64_t{assets.show_background},
          std::int64_t{assets.fill_colour}, std::int64_t{assets.background.width}}) {
        h = hash_fold(h, static_cast<std::uint64_t>(v));
    }
    for (const formats::Rgb& c : assets.palette) h = hash_fold(h, (c.r << 16U) | (c.g << 8U) | c.b);
    for (const formats::Rgb& c : assets.background.palette)
        h = hash_fold(h, (c.r << 16U) | (c.g << 8U) | c.b);
    // The pixels themselves are hashed, so a different picture of the same width still changes the
    // key.
    h = formats::hash_bytes(assets.background.pixels, h);
    return formats::hash_bytes(assets.top_strip, h);
}

double ms_since(std::uint64_t start) {
    return static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

// Keeps references to everything passed in, so those objects must outlive this one. The scale is
// copied once and does not follow later changes of the surface.
TickRender::TickRender(Loaded& loaded_in, LevelSurface& surface_in, FrameBuffer& frame_in, LevelFx& fx_in,
                       WidescreenPresenter& wide_in, FramePresenter& presenter_in, LevelDiag& diag_in,
                       const GameOptions& options_in, const Clock& clock_in)
    : loaded(loaded_in),
      surface(surface_in),
      frame(frame_in),
      fx(fx_in),
      wide(wide_in),
      presenter(presenter_in),
      diag(diag_in),
      options(options_in),
      clock(clock_in),
      scale(surface_in.scale) {}

bool TickRender::smooth() const {
    // A positive `play_frames` or a given `play_shot` turns sub-frames off, so each tick is
    // presented once at its end positions.
    return options.smooth_motion && options.play_frames <= 0 && options.play_shot.empty();
}

RenderTarget TickRender::target() {
    RenderTarget t =
        hd_target(frame, surface.hd, {scale, &loaded.hd_cache, &surface.hd_profile, loaded.backgrounds});
    // All targets made here share one log, and making a new one empties it. The log therefore
    // covers only the latest target.
    blit_log.clear();
    t.blit_log = &blit_log;
    return t;
}

bool TickRender::partial_paths_allowed() const {
    // The overlays are painted into the frame after it was composed, leaving pixels the composer
    // knows nothing about; with any of them on, the frame is drawn in full.
    const bool overlays = options.debug_collision || options.debug_entities || options.debug_perf;
    return surface.has_vector_text() && frame.width == 320 * scale && !overlays;
}

bool TickRender::steady(const BackgroundHook& fn) const {
    const LevelRenderAssets& assets = loaded.assets;
    const bool top_rows_rebuilt = fn && assets.vector_hud_tiles && assets.show_background;
    return partial_paths_allowed() && !wide_shows_screen() && !top_rows_rebuilt;
}

bool TickRender::deferrable() const {
    // The wide canvas is drawn from the state, so the 4:3 frame need not be drawn until
    // `ensure_frame` is called for it.
    return partial_paths_allowed() && wide_shows_screen() && surface.hd;
}

// The background comes in one of two forms. With a hook, `base_pixels` holds the base without
// tiles, and hook and tiles are drawn over it on every composition. Without one, the cached static
// background is used and the draw step adds no tiles.
void TickRender::compose_steady(const RenderTarget& base, const BackgroundHook& fn,
                                const core::SystemsState& state) {
    const LevelRenderAssets& assets = loaded.assets;
    std::uint64_t key = 0;
    const bool pass = static_cast<bool>(fn);
    if (pass) {
        key = bg_base_key(state, assets, scale, surface.hd_profile);
        // The size is compared too, so a frame buffer of another size never meets a base made for
        // the old one.
        if (key != base_key || base_pixels.size() != frame.pixels.size()) {
            base_pixels.assign(frame.pixels.size(), 0);
            RenderTarget b = base;
            b.pixels = base_pixels.data();
            // Keeps the base's own drawing out of the log that belongs to the frame.
            b.blit_log = nullptr;
            draw_bg_base(b, state, assets);
            base_key = key;
        }
    }
    // Stands in when there is no shared cache. `bg` may point into it, so it has to live until the
    // composition at the end of the function.
    BgCaches unkept;
    BgCaches& caches = loaded.backgrounds != nullptr ? *loaded.backgrounds : unkept;
    const std::span<const std::uint8_t> bg =
        pass ? std::span<const std::uint8_t>(base_pixels)
             : std::span<const std::uint8_t>(static_bg_pixels(
                   caches, state, assets, scale, surface.hd_profile, surface.services.upscale, &key));
    // Kept in a member because `present_frame` passes the same layout to `present_composed`. Its
    // rectangles go to the composer as extra regions.
    steady_layout = surface.hud_layout(state);
    hud_extras.clear();
    if (steady_layout) hud_dirty_rects(*steady_layout, scale, 0, frame.width, frame.height, hud_extras);
    const DirtyFrame::MakeTarget make = [&](std::uint8_t* pixels) {
        RenderTarget t = base;
        t.pixels = pixels;
        return t;
    };
    const DirtyFrame::Draw draw = [&](RenderTarget& t) {
        // Opened first, so that a clip set by an earlier use of the target cannot cut the hook or
        // the tiles. In a secret room, entities and effects are then clipped at 169 rows times the
        // scale, 676 at scale 4.
        t.clip_bottom = kClipOpen;
        if (pass) {
            fn(t);
            draw_bg_tiles(t, state, assets);
        }
        if (state.in_secret != 0) t.clip_bottom = kSecretClipRows * scale;
        draw_entities(t, state, assets, true);
        fx.draw(t, state, assets);
    };
    if (surface.dirty_verify) {
        const int s = scale;
        const std::optional<enhance::EnhancedHudLayout>& layout = steady_layout;
        // Builds a comparison picture from the same background and draw step, with the HUD bars
        // added; `present_frame` later passes it to `verify_dirty`.
        composer.reference(bg, frame.pixels.size(), make, draw, [&](std::vector<std::uint8_t>& pixels) {
            if (layout)
                enhance::draw_enhanced_hud_bars(enhance::canvas_over(pixels, frame.width, frame.height), s,
                                                *layout, 0);
        });
    }
    // A partial update is right only on top of the composer's own last result.
    // `frame_is_composers` is false once another path has claimed the frame, and the composer is
    // told so here.
    const std::vector<DirtyRect>* region =
        composer.compose(frame.pixels, {bg, key, frame.width, frame.height}, make, draw, hud_extras,
                         frame_is_composers && surface.dirty_on(), nullptr);
    // A null result stands for the whole frame. Regions otherwise pile up over several
    // compositions until `present_frame` has shown them.
    if (region == nullptr) {
        unpresented_whole = true;
    } else {
        unpresented.insert(unpresented.end(), region->begin(), region->end());
    }
    frame_is_composers = true;
    steady_composed = true;
}

void TickRender::draw_frame(RenderTarget& t, const BackgroundHook& fn, const core::SystemsState& state) {
    if (deferrable()) {
        // Stores what `ensure_frame` needs to draw this frame later. The next put-off frame
        // replaces it, so one that nobody asks for costs no drawing.
        pending = PendingFrame{state, fx, fn, t.smooth, t.player_x, t.player_y};
        frame_is_composers = false;
        steady_composed = false;
        return;
    }
    // A frame drawn now makes an older put-off one obsolete; left in place, `ensure_frame` would
    // paint it over the newer picture.
    pending.reset();
    if (steady(fn)) {
        compose_steady(t, fn, state);
        return;
    }
    frame_is_composers = false;
    steady_composed = false;
    draw_background(t, state, loaded.assets, fn);
    draw_entities(t, state, loaded.assets, true);
    fx.draw(t, state, loaded.assets);
}

void TickRender::ensure_frame() {
    if (!pending) return;
    // Taken out and cleared before drawing, so a second call finds nothing to do.
    PendingFrame drawn = std::move(*pending);
    pending.reset();
    RenderTarget t = target();
    t.smooth = drawn.smooth;
    t.player_x = drawn.player_x;
    t.player_y = drawn.player_y;
    // The bubble pass reads the sub-frame's bubbles through the level's
    // effects: those of the frame put off stand there while it is drawn.
    std::swap(fx.shown_bubbles, drawn.fx.shown_bubbles);
    draw_background(t, drawn.state, loaded.assets, drawn.hook);
    // Swapped back at once: the level's effects get their own bubbles again, and the stored
    // effects have theirs for the draw below.
    std::swap(fx.shown_bubbles, drawn.fx.shown_bubbles);
    draw_entities(t, drawn.state, loaded.assets, true);
    drawn.fx.draw(t, drawn.state, loaded.assets);
}

void TickRender::compose(const BackgroundHook& fn, const systems::ShownCounters& shown) {
    // The start of the work time that `warm_ahead` measures against its limit.
    compose_start = SDL_GetPerformanceCounter();
    RenderTarget t = target();
    draw_frame(t, fn, shown.over(loaded.state(), shown_scratch));
}

void TickRender::advance_once(const systems::ShownCounters& shown) {
    if (fx.tail > 0) --fx.tail;
    // The HUD was drawn before the level-start sign counted down.
    systems::ShownCounters hud = systems::ShownCounters::of(loaded.state());
    hud.intro_countdown = shown.intro_countdown;
    presenter.draw_hud_for(loaded.frame_view(hud.over(loaded.state(), shown_scratch)), frame);
}

void TickRender::draw_debug_overlays(const core::SystemsState& state) {
    if (options.debug_collision) draw_debug_collision(frame, state, scale);
    if (options.debug_entities) draw_debug_entities(frame, state, loaded.assets.object_sprites, scale);
    if (options.debug_perf) {
        draw_debug_perf(frame, loaded.font, loaded.assets.palette, diag.perf.fps, diag.perf.work_ms, scale);
    }
}

const WideOverlay* TickRender::wide_overlay() {
    // The wide canvas is drawn from the state, not from the frame the other
    // overlays went into.
    if (!options.debug_perf) return nullptr;
    // Built on first use and kept. The callback reads the performance figures when it runs, so
    // they stay current; it captures `this`, so the object must stay at its address.
    if (!wide_perf.draw) {
        wide_perf.draw = [this](FrameBuffer& canvas, int s, int x_offset) {
            draw_debug_perf(canvas, loaded.font, loaded.assets.palette, diag.perf.fps, diag.perf.work_ms, s,
                            x_offset);
        };
        wide_perf.top = debug_perf_top(loaded.font);
        wide_perf.bottom = 197;
    }
    return &wide_perf;
}

// Returns true only when vsync paced the tick. Without smooth motion the frame already composed is
// shown once and logged as sub-frame 0; smooth sub-frames count from 1.
bool TickRender::present(const core::SystemsState& shown, const PrevFrame& prev, const BackgroundHook& fn,
                         bool bubbles, int tick_no, double deadline_ms) {
    const core::SystemsState& state = shown;
    if (!smooth()) {
        draw_debug_overlays(state);
        present_frame(fn, WideScene{state, false, 0.0F, 0.0F, wide_overlay()});
        write_draw_log_line(diag.draw_log_file, tick_no, 0, state);
        if (pending && pending->hook) ensure_frame();
        warm_ahead(deadline_ms);
        return false;
    }
    const LogicPositions end = LogicPositions::capture(state);
    const bool now_cave_or_secret = state.in_cave != 0 || state.in_secret != 0;
    // After a change of screen, or on entering or leaving a cave or secret room, old and new
    // positions belong to different places, so nothing slides between them.
    const bool snap = state.screen != prev.screen || prev.in_cave_or_secret != now_cave_or_secret;
    // The sub-frames draw a copy of the state with the moving things placed
    // between the two ticks; the state itself keeps its end-of-tick positions.
    subframe_view = state;
    const auto draw = [&](int i, float t) { draw_subframe(i, t, snap, bubbles, end, fn, tick_no); };
    const bool unthrottled = options.unthrottled;
    // Unthrottled play takes the timer path even with vsync on, where it draws all sub-frames
    // without waiting.
    const bool vsync_paced = vsync && !unthrottled;
    VsyncTick paced;
    if (vsync_paced) {
        paced =
            pace_vsync_subframes(deadline_ms, frame_ms, forecast, explicit_subframes, subframes, clock, draw);
    } else {
        pace_timer_subframes(subframes, frame_ms, unthrottled, clock, draw);
    }
    // Puts the effects at the end of the tick for drawing that happens outside the sub-frames.
    fx.t = 1.0F;
    // A frame with a background pass reads the level's bubbles, which the
    // next turn moves: drawn once for the tick instead of once per sub-frame.
    if (pending && pending->hook) ensure_frame();
    warm_ahead(deadline_ms);
    // What the tick still did after its last present counts against that
    // present: an overrun it caused is spared in later ticks.
    if (vsync_paced) note_tick_overrun(forecast, paced, clock.counter_ms(), deadline_ms);
    return vsync_paced;
}

void TickRender::draw_subframe(int i, float t, bool snap, bool bubbles, const LogicPositions& end,
                               const BackgroundHook& fn, int tick_no) {
    core::SystemsState& state = subframe_view;
    fx.t = t;
    // Must come before any drawing: the target, the HUD, the overlays and the wide scene below all
    // use the positions placed here.
    interpolate_positions(state, end, t, snap, smooth_x, smooth_y);
    const bool secret = state.in_secret != 0;
    if (bubbles && secret) {
        const systems::FluidBubbleSystem& system = loaded.run.bubbles();
        fx.shown_bubbles = lerp_fluid_bubbles(system, t);
        if (diag.hooks.bubble_trace) {
            for (std::size_t n = 0; n < system.bubbles.size(); ++n) {
                const systems::FluidBubble& b = system.bubbles[n];
                const float y = fx.shown_bubbles[n].y;
                const float dy = std::fabs(y - b.prev_y);
                // Passes over bubbles faster than 1.2 and those that moved 0.01 or less, or more
                // than 16. The first one left is printed and ends the search, so a sub-frame
                // traces at most one line.
                if (b.speed > 1.2F || !(dy > 0.01F && dy <= 16.0F)) continue;
                std::fprintf(stderr, "[BUBTRACE] vy=%.2f f=%d sub=%d y=%.3f native_int=%d hd_int=%ld\n",
                             static_cast<double>(b.speed), tick_no, i, static_cast<double>(y),
                             static_cast<int>(y), std::lround(y * static_cast<float>(scale)));
                break;
            }
        }
    }
    RenderTarget t_target = target();
    t_target.smooth = true;
    t_target.player_x = smooth_x;
    t_target.player_y = smooth_y;
    draw_frame(t_target, fn, state);
    presenter.draw_hud_for(loaded.frame_view(state), frame);
    fx.shown_bubbles.clear();
    draw_debug_overlays(state);
    present_frame(fn, WideScene{state, true, smooth_x, smooth_y, wide_overlay()});
    write_draw_log_line(diag.draw_log_file, tick_no, i, state);
    diag.trace_pace(i);
}

bool TickRender::wide_shows_screen() const {
    return wide.active && wide.shows_margins();
}

void TickRender::present_frame(const BackgroundHook& fn) {
    present_frame(fn, WideScene{loaded.state(), false, 0.0F, 0.0F, wide_overlay()});
}

void TickRender::present_frame(const BackgroundHook& fn, const WideScene& scene) {
    if (wide_shows_screen()) {
        wide.present(fn, true, scene);
        std::string& shot = diag.script.pending_shot;
        if (!shot.empty()) {
            // SDL does not guarantee the back buffer's contents after a present, so the scene is
            // drawn a second time before it is read back. Clearing the path afterwards keeps the
            // shot to a single one.
            wide.present(fn, false, scene);
            surface.services.shot_written("quorlix", shot, capture_renderer_output(surface.renderer, shot));
            shot.clear();
        }
        return;
    }
    ensure_frame();
    maybe_dump_steady(surface.switches.dump_steady, surface.services.dumps.steady, frame.pixels.data(),
                      frame.width, frame.height);
    // `steady_composed` tells how the frame was made, `steady` whether the conditions still hold
    // now; a partial present needs both.
    if (steady_composed && steady(fn)) {
        // Compositions that were not presented (the tick's own, before its
        // sub-frames) changed the frame too.
        const std::vector<DirtyRect> region = disjoint_cover(unpresented);
        presenter.present_composed(frame, unpresented_whole ? nullptr : &region, steady_layout);
        if (surface.dirty_verify) surface.verify_dirty(composer.reference_pixels(), 320);
    } else {
        presenter.present(loaded.frame_view(), frame, true, true);
    }
    // Either branch has brought the screen up to date with the frame, so the collected regions
    // start over.
    unpresented.clear();
    unpresented_whole = false;
}

ImageSave TickRender::capture_shot(const std::string& path, bool hd, SDL_Renderer* renderer,
                                   const BackgroundHook& fn, prepare::StagedFiles* stage) {
    if (wide_shows_screen()) {
        wide.present(fn, false, WideScene{loaded.state(), false, 0.0F, 0.0F, wide_overlay()});
        return capture_renderer_output(renderer, path, stage);
    }
    ensure_frame();
    // Reads back what the renderer drew, after drawing it again from the frame. The remaining case
    // below saves the frame's own pixels at the frame's size and does not touch the renderer.
    if (hd || wide.active) {
        presenter.present(loaded.frame_view(), frame, true, false);
        return capture_renderer_output(renderer, path, stage);
    }
    return save_rgba_image(frame.pixels.data(), frame.width, frame.height, path, stage);
}

// Does at most one piece of background preparation per tick, and only if it is expected to fit the
// time left.
void TickRender::warm_ahead(double deadline_ms) {
    const core::SystemsState& state = loaded.state();
    if (!surface.hd || scale < 2 || state.screen_changed != 0) return;
    // The wide canvas draws from its own background: the 4:3 one is not shown.
    if (pending || wide_shows_screen()) return;
    const double spent = ms_since(compose_start);
    // The duration of the previous piece serves as the estimate, with 2 ms to spare. If it took 20
    // ms, 40 ms already spent gives 62 and goes ahead, while 45 ms gives 67 and waits for another
    // tick.
    if (spent + warm_ms + 2.0 > kWarmLimitMs) return;
    // Nor past the tick's deadline, which the next tick would pay for.
    if (counter_ms(SDL_GetPerformanceCounter()) + warm_ms + 2.0 > deadline_ms) return;
    const std::uint64_t started = SDL_GetPerformanceCounter();
    // Work begun for another screen's neighbours is dropped once the current screen differs.
    if (warmer && warm_screen != state.screen) warmer.reset();
    if (warmer) {
        warmer->step();
        if (warmer->done()) warmer.reset();
    } else {
        // Starting counts as this tick's piece; the steps follow in later ticks. The time it takes
        // becomes the next estimate as well.
        warmer = start_neighbour_bg_warm(loaded, scale, surface.hd_profile);
        warm_screen = state.screen;
    }
    warm_ms = ms_since(started);
}

}  // namespace quorlix::presentation
