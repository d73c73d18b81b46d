/*
 * Builds what a boss fight needs to draw on its level surface and hands out render targets over
 * one shared frame. The constructor makes the members from the surface and the lent dependencies,
 * then connects the screen callback and the counters. Making the pacer also acts on the surface,
 * since it tries vsync and reports the result back.
 */
#include "presentation/boss/boss_view.h"

#include <cmath>
#include <cstdlib>

#include "presentation/render/smooth_present.h"
#include "presentation/render/texture_present.h"
#include "presentation/ui/settings_rules.h"

namespace quorlix::presentation {
namespace {

// Without vector text nothing is cut out, and the bar stays in the arena picture.
BossHud make_hud(const LevelSurface& surface, const BossViewDeps& deps) {
    BossHud hud;
    if (surface.has_vector_text()) hud.bar = capture_boss_hud_bar(deps.assets.arena_live);
    return hud;
}

FrameBuffer make_view_frame(const LevelSurface& surface) {
    return surface.hd ? make_frame(320 * surface.scale, 200 * surface.scale) : make_frame(320, 200);
}

SmoothPacer make_pacer(LevelSurface& surface, const BossViewDeps& deps) {
    const int refresh_hz = display_refresh_hz(surface.window);
    const SubframeSetup setup = subframe_setup(text_or_null(deps.options.dev.play.smooth_subframes),
                                               surface.services.smooth.subframes, refresh_hz);
    SmoothPacer p;
    p.tick_ms = deps.frame_delay;
    // The forecast starts from one refresh period, about 16.7 ms at 60 Hz. The division is sound
    // because display_refresh_hz returns only positive rates.
    p.forecast = PresentForecast(1000.0 / refresh_hz);
    p.subframes = setup.count;
    p.explicit_count = setup.explicit_count;
    p.vsync =
        smooth_try_enable_vsync(surface.services, surface.renderer, deps.smooth && !deps.options.unthrottled,
                                deps.options.dev.render.no_vsync);
    // Passes on whether vsync was really obtained, not whether it was asked for.
    surface.set_refresh_wait(p.vsync);
    return p;
}

}  // namespace

int display_refresh_hz(SDL_Window* window) {
    const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
    if (display < 0) return 60;
    SDL_DisplayMode mode{};
    // SDL reports a rate of 0 when it is unspecified, which takes the fallback as a failed call
    // does.
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) return 60;
    return mode.refresh_rate;
}

LogicalDims boss_logical_size(const GameOptions& options) {
    return aspect_logical_size(hd_scale_for(options.enhanced, options.hd_profile, options.render_scale),
                               options.aspect);
}

// Members are built in the header's order, whatever the order here. The presenter stays last
// because it takes the HUD, widescreen record, frame and cache.
BossView::BossView(LevelSurface& surface_in, const BossViewDeps& deps_in)
    : surface(surface_in),
      deps(deps_in),
      hud(make_hud(surface_in, deps_in)),
      widescreen(surface_in, surface_in.hd && deps_in.options.aspect == "widescreen",
                 LogicalDims{surface_in.overlay_target.width, surface_in.overlay_target.height}),
      frame(make_view_frame(surface_in)),
      text_deps(text_screen_deps(surface_in, deps_in.frame_delay)),
      pacer(make_pacer(surface_in, deps_in)),
      presenter(surface_in, widescreen, hud, frame, cache, deps_in.stats) {
    screen.surface = &surface;
    screen.frame_delay = static_cast<std::uint32_t>(deps.frame_delay);
    screen.unthrottled = deps.options.unthrottled;
    text_deps.unthrottled = deps.options.unthrottled;
    // The callback keeps `this`, so the view must stay at its address while the callback is in
    // use. Presenting is optional, which lets a caller draw more first.
    screen.present = [this](const FrameBuffer& f, bool present_now) {
        surface.upload(f.pixels, 320, LevelSurface::Res::native);
        surface.show(surface.texture, nullptr);
        if (present_now) surface.present();
    };

    surface.count_into(deps.stats);
    cache.stats = &surface.services.upscale;
}

RenderTarget BossView::frame_target(const SmoothPos& drawn) {
    RenderTarget t = hd_target(frame, surface.hd, {surface.scale, &cache, &surface.hd_profile});
    // The position is copied even when inactive; the sprite code reads it only with the smooth
    // flag set.
    t.smooth = drawn.active;
    t.player_x = drawn.x;
    t.player_y = drawn.y;
    return t;
}

}  // namespace quorlix::presentation
