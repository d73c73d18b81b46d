/*
 * Ties one level to the screen: it sets up timing, vsync, logical size and wide margins for the
 * level, then serves as the single object that the presenter, the wide scene and the menus ask for
 * state, assets and drawing. Most methods pass the request on to the loaded level, the effects,
 * the banner or the picker, which the view borrows through its dependencies. Normal, paused and
 * frozen pictures all end in the same presenter. The constructor has to finish its steps in order
 * before a frame is shown, and sprite upscaling may continue in the background until
 * finish_sprite_warm collects it.
 */
#include "presentation/play/level_view.h"

#include <cstdio>
#include <cstdlib>

#include "formats/hash.h"
#include "formats/whole_number.h"
#include "presentation/diagnostics/bug_report.h"
#include "presentation/level/classic_hud.h"
#include "presentation/level/offscreen.h"
#include "presentation/level/screen_binding.h"
#include "presentation/level/smooth_motion.h"
#include "presentation/render/entity_draw.h"
#include "presentation/render/smooth_present.h"
#include "presentation/render/texture_present.h"

namespace quorlix::presentation {

namespace {

// Capture runs count as unthrottled even when the option is off, so they get no vsync and a banner
// that knows it is not running in real time.
bool unthrottled_run(const GameOptions& options) {
    return options.play_frames > 0 || !options.play_shot.empty() || options.unthrottled;
}

// The refresh rate of the display the window is on (display 0 without a
// window; 60 when it cannot be told).
int display_refresh(SDL_Window* window) {
    int index = 0;
    if (window != nullptr) {
        index = SDL_GetWindowDisplayIndex(window);
        // SDL answers with a negative index when it cannot tell the display.
        if (index < 0) return 60;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(index, &mode) != 0) return 60;
    return refresh_or_default(mode.refresh_rate);
}

}  // namespace

// The parts are given references to this view and to each other, and the closures below hold its
// address, so the view has to stay where it was built.
LevelView::LevelView(LevelSurface& surface_in, const LevelViewDeps& deps_in)
    : surface(surface_in),
      deps(deps_in),
      wide(surface_in, deps_in.options.aspect, *this),
      frame(make_frame(320 * surface_in.scale, 200 * surface_in.scale)),
      banner(surface_in.text, deps_in.loaded.state(),
             deps_in.options.dev.enhance.banner_fx.value_or(deps_in.options.banner_fx),
             unthrottled_run(deps_in.options), [] { return SDL_GetTicks(); }),
      presenter(surface_in, wide, *this, deps_in.loaded.hd_cache, deps_in.diag.script.pending_shot),
      tick(deps_in.loaded, surface_in, frame, deps_in.fx, wide, presenter, deps_in.diag, deps_in.options,
           deps_in.clock) {
    const GameOptions& options = deps.options;
    Loaded& level = deps.loaded;

    const int refresh_hz = display_refresh(surface.window);
    // The developer setting, the session's own count and the refresh rate all go in; the vsync
    // field is filled afterwards, by what the renderer actually granted.
    SubframeSetup setup = subframe_setup(text_or_null(options.dev.play.smooth_subframes),
                                         surface.services.smooth.subframes, refresh_hz);
    setup.vsync = smooth_try_enable_vsync(surface.services, surface.renderer,
                                          options.smooth_motion && !unthrottled_run(options),
                                          options.dev.render.no_vsync);
    // The surface and the tick must be told the same vsync result, or they would disagree about
    // who waits for the display.
    surface.set_refresh_wait(setup.vsync);

    tick.vsync = setup.vsync;
    tick.subframes = setup.count;
    tick.explicit_subframes = setup.explicit_count;
    tick.frame_ms = deps.frame_ms;
    // Milliseconds for each refresh: 60 Hz gives about 16.67. The floating-point 1000.0 keeps the
    // fraction that whole-number division would drop.
    tick.forecast = PresentForecast(1000.0 / refresh_hz);

    screen.surface = &surface;
    screen.present = [this](const FrameBuffer& f, bool show) {
        // Presenting takes a frame it may draw on, so the caller's constant frame is copied first.
        // The HUD is left out because the picture handed in is shown as it is.
        FrameBuffer copy = f;
        present(copy, false, show);
    };
    screen.frame_delay = static_cast<std::uint32_t>(deps.frame_ms);
    screen.unthrottled = options.unthrottled;
    text_deps = text_screen_deps(surface, deps.frame_ms);
    text_deps.unthrottled = options.unthrottled;

    transition = make_transition_state(frame.width, frame.height);

    // With wide margins the logical width follows the wider canvas; otherwise it follows the
    // aspect option. The overlay target and the renderer must get the same size, or text and
    // picture would not line up.
    const LogicalDims logical = wide.active
                                    ? LogicalDims{wide.canvas_width * surface.scale, 200 * surface.scale}
                                    : aspect_logical_size(surface.scale, options.aspect);
    surface.overlay_target = {surface.renderer, logical.width, logical.height};
    set_logical_size(surface.renderer, logical, surface.scale);

    wide.update_cache();
    deps.loaded.run.place_margin_monsters(wide.active, level_geometry(deps.loaded));
    wide.load_backdrop();

    wide.stats = &deps.diag.stats;
    surface.count_into(deps.diag.stats);
    // Hands over the addresses of the level's own toast fields, so the loaded level has to stay in
    // place while the surface uses them.
    surface.toast = {&level.toast_shown, &level.toast_ok,       &level.toast_until,
                     &level.toast_load,  &level.toast_settings, &level.toast_text};

    // At scale 1 nothing needs upscaling, so no warm-up is made and finish_sprite_warm returns at
    // once.
    if (surface.scale >= 2) {
        sprite_warm_ = std::make_unique<BackgroundSpriteWarm>(
            std::vector<std::vector<formats::Sprite>>{level.assets.tile_sprites, level.assets.object_sprites},
            level.assets.palette, surface.scale, surface.hd_profile, level.hd_cache);
    }
}

void LevelView::present(FrameBuffer& out, bool with_hud, bool present_now) {
    presenter.present(deps.loaded.frame_view(), out, with_hud, present_now);
}

// Draws from the state handed in, where present uses the level's current one, so the HUD can show
// other values than the level holds.
void LevelView::draw_level_hud(FrameBuffer& out, const core::SystemsState& shown) {
    presenter.draw_hud_for(deps.loaded.frame_view(shown), out);
}

void LevelView::present_paused(const PausedOverlay& overlay, const std::string* shot) {
    presenter.present_paused(deps.loaded.frame_view(), overlay, shot);
}

void LevelView::finish_sprite_warm() {
    if (!sprite_warm_) return;
    // Moving the warm-up out first makes a second call do nothing, and frees it when this method
    // returns.
    const std::unique_ptr<BackgroundSpriteWarm> warm = std::move(sprite_warm_);
    Loaded& level = deps.loaded;
    const std::size_t made = warm->finish(level.hd_cache);
    if (surface.switches.frame_stats) {
        std::fprintf(stderr, "hd-warm: %zu upscales in %.1f ms (cache now %zu)\n", made, warm->thread_ms(),
                     level.hd_cache.assets.size());
    }
}

const core::SystemsState& LevelView::state() const {
    return deps.loaded.state();
}

const LevelRenderAssets& LevelView::assets() const {
    return deps.loaded.assets;
}

const systems::MarginMonsters& LevelView::margin_monsters() const {
    return deps.loaded.run.margin_monsters();
}

// Places the monsters with the margins taken as open, where the constructor goes by whether the
// wide scene is active.
void LevelView::margins_opened() {
    deps.loaded.run.place_margin_monsters(true, level_geometry(deps.loaded));
}

enhance::HdAssetCache& LevelView::hd_cache() {
    return deps.loaded.hd_cache;
}

BgCaches* LevelView::backgrounds() {
    return deps.loaded.backgrounds;
}

int LevelView::level_number() const {
    return deps.loaded.def.level;
}

int LevelView::screen_count() const {
    return static_cast<int>(deps.loaded.tiles.screens.size());
}

bool LevelView::picture_background() const {
    return deps.loaded.def.show_background;
}

void LevelView::render_screen(int screen, FrameBuffer& out, LevelRenderAssets* keep,
                              const std::vector<LevelRenderAssets::TileDraw>* extra, bool live_entities,
                              bool post_monsters) {
    compose_surface_screen_static(deps.loaded, screen, out, keep, extra, live_entities, post_monsters);
}

void LevelView::draw_effects(RenderTarget& target) {
    deps.fx.draw(target, deps.loaded);
}

void LevelView::draw_overlays(enhance::Canvas canvas) {
    // The banner is held back while an overlay covers the level.
    if (!deps.cover.overlay_open()) banner.draw(canvas);
}

void LevelView::draw_hud(FrameBuffer& frame, const core::SystemsState& state,
                         const std::vector<formats::Sprite>& glyphs, const std::vector<formats::Sprite>& objects,
                         const std::vector<formats::Rgb>& palette, bool vector) {
    // The qualified name is needed: a plain draw_hud would find this method and call itself
    // without end.
    presentation::draw_hud(frame, state, glyphs, objects, palette, vector);
}

bool LevelView::picker_open() const {
    return deps.picker.open;
}

void LevelView::draw_picker_native(FrameBuffer& frame) {
    deps.picker.draw_native(frame, deps.loaded.font);
}

void LevelView::draw_picker_vector(enhance::Canvas canvas) {
    deps.picker.draw_hd(canvas, surface.text);
}

// Gives 0 while the ready or food banner is due and the constant otherwise. Suppression is tested
// first, so a suppressed banner gives the constant whatever its timers say.
std::uint64_t LevelView::overlay_value() {
    if (banner.suppressed) return formats::kGoldenRatio64;
    // Banner time is in SDL ticks, milliseconds: at 2449 the ready banner still counts, at 2450
    // the food banner decides.
    if (banner.ready_active && banner.now() - banner.ready_start < 2450) return 0;
    if (enhance::food_banner_due(deps.loaded.state())) return 0;
    return formats::kGoldenRatio64;
}

TrunkDescentScene LevelView::descent() {
    return TrunkDescentScene(*this, deps.options, deps.fx, deps.frame_ms, &surface, &wide);
}

// Draws only background and entities into the native frame, with no HUD or effects. The god
// argument replaces the level's flag for this picture alone.
void LevelView::redraw_frozen(FrameBuffer& native, bool god) const {
    // A copy: the frozen picture shows the level's god flag without writing it.
    core::SystemsState state = deps.loaded.state();
    state.god = god ? 1 : 0;
    RenderTarget target = target_over(native);
    draw_background(target, state, deps.loaded.assets, {});
    draw_entities(target, state, deps.loaded.assets, true);
}

// Shows a finished picture at once and without the HUD; the copy keeps the caller's frame
// unchanged for the next time.
void LevelView::present_frozen(const FrameBuffer& native) {
    FrameBuffer copy = native;
    present(copy, false, true);
}

// The look points into the level's sprites and palette, so it must not be kept longer than the
// loaded level.
FormLook LevelView::form_look() const {
    constexpr std::size_t kCursorSprite = 33;
    const std::vector<formats::Sprite>& objects = deps.loaded.assets.object_sprites;
    // Index 33 needs at least 34 sprites; with fewer, the cursor is a null pointer instead of a
    // read past the end.
    return {deps.loaded.font, objects.size() > kCursorSprite ? &objects[kCursorSprite] : nullptr,
            &deps.loaded.assets.palette,
            deps.options.unthrottled ? 0U : static_cast<std::uint32_t>(deps.frame_ms)};
}

// Fills a report that points at the level's state, the frame and the sprites without copying them,
// so it is written before this method returns.
std::string LevelView::write_report(Loaded& level, const FrameBuffer& frame, const BugAnnotations& answers,
                                    int display_level, int internal_level) {
    const core::SystemsState& s = level.state();
    // Being active is not enough: the wide picture is used only if the margins are being shown
    // too.
    const bool wide_scene = wide.active && wide.shows_margins();

    BugReport report;
    report.state = &s;
    report.frame = &frame;
    report.sprites = &level.assets.object_sprites;
    report.display_level = display_level;
    report.internal_level = internal_level;
    report.annotations = answers;
    report.as_shown = surface.hd || wide_scene;
    report.display = read_display_info(surface.renderer, surface.window);
    report.display.hd = surface.hd;
    report.display.hd_scale = surface.scale;
    report.display.aspect = deps.options.aspect;
    report.places = report_places(deps.options);
    report.display.widescreen_active = wide.active;
    // Without wide margins the report states a margin of 0 and the plain width of 320.
    report.display.ws_margin = wide.active ? wide.margin : 0;
    report.display.wide_native_width = wide.active ? wide.canvas_width : 320;

    return write_bug_report_as_shown(report, surface.services.output, surface.renderer,
                                     [this, wide_scene, &frame] {
                                         // Draws again the kind of picture the player saw, wide or
                                         // normal, for the report writer to use. The normal one
                                         // goes through a copy with the HUD on and is not put on
                                         // the screen.
                                         if (wide_scene) {
                                             wide.present({}, false);
                                             return;
                                         }
                                         FrameBuffer copy = frame;
                                         present(copy, true, false);
                                     });
}

}  // namespace quorlix::presentation
