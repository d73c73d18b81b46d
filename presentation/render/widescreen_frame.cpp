// The widescreen presenter's frame path: one level frame on the wide canvas,
// then the wide texture with the HUD's vector text over it.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "enhance/enhanced_hud.h"
#include "enhance/upscale.h"
#include "formats/hash.h"
#include "presentation/render/dirty_rects.h"
#include "presentation/render/entity_draw.h"
#include "presentation/render/frame_stats.h"
#include "presentation/render/sprite_blit.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/widescreen_presenter.h"

namespace quorlix::presentation {

namespace {

// Game pixels; the presenter multiplies them by the output scale and adds the margin itself, so
// none of these constants may hold scaled values.
constexpr int kGameWidth = 320;
constexpr int kGameHeight = 200;
// Rows of the game picture that stay drawable in a secret room. At scale 3 `set_clips` turns this
// into a bottom clip of 507 output rows.
constexpr int kSecretClipRows = 169;

// A scoped time into one bucket of the level's statistics, when there are any.
class Section {
public:
    // With null stats the optional stays empty and nothing is timed. Otherwise the timer ends with
    // the object, so a Section has to be a named local whose scope is exactly the work to measure.
    Section(FrameStats* stats, double FrameStats::*bucket) {
        if (stats != nullptr) timer_.emplace(stats->bucket(stats->*bucket), *stats);
    }

private:
    std::optional<FrameStats::Timer> timer_;
};

// Rounds half up for values from zero upwards: 2.4 gives 2 and 2.5 gives 3. The cast truncates
// towards zero, so negative input would not round the same way.
int rounded(double v) {
    return static_cast<int>(v + 0.5);
}

void draw_overlay(const WideOverlay* overlay, std::vector<std::uint8_t>& canvas, int width, int height,
                  int scale, int x_offset) {
    if (overlay == nullptr || !overlay->draw) return;
    FrameBuffer frame{width, height, {}};
    // The pixels are lent by swapping, so nothing is copied. While the callback runs `canvas` is
    // empty, and the second swap brings the drawn pixels back.
    frame.pixels.swap(canvas);
    overlay->draw(frame, scale, x_offset);
    canvas.swap(frame.pixels);
}

}  // namespace

// Limits the foreground for the current screen, in output pixels at `t` per game pixel. A secret
// room gets only the bottom clip. Elsewhere the player is cut at each picture edge without a
// neighbour screen: with margin 53 and scale 2 that is column 106 on the left and 746 on the
// right.
void WidescreenPresenter::set_clips(RenderTarget& target, int t, const core::SystemsState& s) const {
    if (s.in_secret != 0) {
        target.clip_bottom = kSecretClipRows * t;
        return;
    }
    if (!has_left) target.player_clip_left = t * margin;
    // Quirk: the player hanging from the glider on level 5's screen 18 flies out of the picture.
    const bool glider_exit = level.level_number() == 5 && s.screen == 18 && s.gliding != 0;
    if (!has_right && !glider_exit) target.player_clip_right = t * (margin + kGameWidth);
}

void WidescreenPresenter::present(const BackgroundHook& behind, bool present_now) {
    present(behind, present_now, WideScene{level.state()});
}

void WidescreenPresenter::present(const BackgroundHook& behind, bool present_now, const WideScene& scene) {
    // Covers the whole present, the flip included, so the narrower sections below are timed inside
    // it too.
    const Section whole(stats, &FrameStats::present);
    if (stats != nullptr) stats->note_present();
    // Has to come first: it can change the margin, `canvas_width`, `active` and the neighbour
    // screens, which the path choice and all drawing below depend on.
    sync_output();
    const std::optional<enhance::EnhancedHudLayout> layout = surface.hud_layout(scene.state);
    const enhance::EnhancedHudLayout* shown = layout ? &*layout : nullptr;
    const int s = surface.scale;
    // The fast path draws at output scale, so it needs the HD look, a scale of at least 2, open
    // margins and a texture for this canvas width. If one is lacking, the frame is composed at one
    // pixel per game pixel instead.
    if (surface.hd && s >= 2 && active && surface.wide_texture_for(canvas_width) != nullptr) {
        present_fast(behind, shown, scene);
    } else {
        present_native(behind, shown, scene);
    }
    // Both paths only fill the texture; it reaches the renderer here, with the text on top.
    // Without `present_now` the flip is left to the caller.
    show_wide_with_hud(shown);
    if (present_now) flip();
}

// Builds the 320x200 picture first, widens it, then draws sprites over the wide result, so that
// the margin fill cannot pick up sprites from the picture.
void WidescreenPresenter::present_native(const BackgroundHook& behind,
                                         const enhance::EnhancedHudLayout* layout, const WideScene& scene) {
    const core::SystemsState& state = scene.state;
    FrameBuffer native = make_frame(kGameWidth, kGameHeight);
    RenderTarget base = target_over(native);
    draw_background(base, state, level.assets(), behind);
    if (layout != nullptr) {
        // Offset 0, because this frame has no margins yet; the fast path passes `margin` for its
        // wide canvas.
        enhance::draw_enhanced_hud_bars(enhance::canvas_over(native.pixels, kGameWidth, kGameHeight), 1,
                                        *layout, 0);
    }
    std::vector<std::uint8_t> canvas;
    compose_widescreen(canvas, margin, native, has_left ? &left_frame : nullptr,
                       has_right ? &right_frame : nullptr, frame_fill());
    RenderTarget target;
    // Taken only after `compose_widescreen` has filled the vector, since resizing it would leave
    // this pointer dangling.
    target.pixels = canvas.data();
    target.width = canvas_width;
    target.height = kGameHeight;
    // Lets the drawing code keep game coordinates: game column 0 lands on canvas column `margin`.
    target.x_offset = margin;
    target.smooth = scene.smooth;
    target.player_x = scene.player_x;
    target.player_y = scene.player_y;
    set_clips(target, 1, state);
    draw_wide_foreground(target, state);
    draw_overlay(scene.overlay, canvas, canvas_width, kGameHeight, 1, margin);
    dump_steady_wide(surface.switches.dump_steady, surface.services.dumps.steady_wide, canvas, canvas_width,
                     kGameHeight);
    const int s = surface.scale;
    const Section upload(stats, &FrameStats::upload);
    if (s >= 2) {
        surface.upload(enhance::upscale_rgba(canvas, canvas_width, kGameHeight, s, surface.hd_profile,
                                             surface.services.upscale),
                       canvas_width, LevelSurface::Res::output);
    } else {
        surface.upload(canvas, canvas_width, LevelSurface::Res::output);
    }
}

// Draws straight at output scale over a cached upscaled background and uploads the changed region.
// The same callbacks serve the normal frame and the verification frame, so anything drawn must go
// through them to appear in both.
void WidescreenPresenter::present_fast(const BackgroundHook& behind, const enhance::EnhancedHudLayout* layout,
                                       const WideScene& scene) {
    const core::SystemsState& state = scene.state;
    const int s = surface.scale;
    const int w = s * canvas_width;
    const int h = s * kGameHeight;
    std::uint64_t key = 0;
    // Stands in when the level keeps no caches. It is declared at function scope because `bg` is a
    // reference that is used until the end of the function.
    BgCaches unkept;
    BgCaches* backgrounds = level.backgrounds();
    BgCaches& caches = backgrounds != nullptr ? *backgrounds : unkept;
    const enhance::Rgba& bg = get_static_wide_bg_hd(caches, state, level.assets(), s, surface.hd_profile,
                                                    margin, peek(), surface.services.upscale, &key);

    hud_rects.clear();
    if (layout != nullptr) {
        auto add = [&](int x, int y, int bw, int bh) {
            // Moves a box from game pixels to output pixels, with right and bottom as end
            // coordinates. At scale 3 and margin 53, a box at 10,180 of size 40x12 becomes 189,540
            // to 309,576.
            add_dirty(hud_rects, {s * (x + margin), s * y, s * (x + margin + bw), s * (y + bh)}, w, h);
        };
        for (const auto& box : layout->boxes) add(box.x, box.y, box.w, box.h);
        for (const auto& fill : layout->fills) add(fill.x, fill.y, fill.w, fill.h);
    }
    // Drawn over the composed frame like the bars, so its rows are restored
    // from the background in this frame's region and the next one's.
    const WideOverlay* overlay = scene.overlay;
    if (overlay != nullptr && overlay->draw) {
        add_dirty(hud_rects, {s * margin, s * overlay->top, s * (margin + kGameWidth), s * overlay->bottom},
                  w, h);
    }

    // Takes the pixel buffer as a parameter because the composed frame and the reference frame are
    // drawn into different ones. The lambdas capture locals by reference and must not be kept
    // after this call.
    const DirtyFrame::MakeTarget make_target = [&](std::uint8_t* pixels) {
        RenderTarget t = hd_target(pixels, w, h, {s, &level.hd_cache(), &surface.hd_profile}, margin);
        t.smooth = scene.smooth;
        t.player_x = scene.player_x;
        t.player_y = scene.player_y;
        return t;
    };
    const DirtyFrame::Draw draw = [&](RenderTarget& t) {
        // The cached background already holds the tiles. Whatever the hook draws lands on top of
        // them, so they are drawn again to put it behind.
        if (behind) {
            behind(t);
            draw_bg_tiles(t, state, level.assets());
        }
        // Set after the tiles, so a secret room's bottom clip applies to the foreground and not to
        // the tiles redrawn above.
        set_clips(t, s, state);
        draw_wide_foreground(t, state);
    };
    auto bars = [&](std::vector<std::uint8_t>& pixels) {
        if (layout != nullptr)
            enhance::draw_enhanced_hud_bars(enhance::canvas_over(pixels, w, h), s, *layout, margin);
        draw_overlay(overlay, pixels, w, h, s, s * margin);
    };

    double copy_seconds = 0.0;
    // `hud_rects` goes in because the bars and the overlay are drawn only after composing, so the
    // frame cannot find those areas itself. The timing pointer is null unless statistics are
    // enabled.
    const std::vector<DirtyRect>* region = frame.compose(
        DirtyFrame::Background{bg, key, w, h}, make_target, draw, hud_rects, surface.dirty_on(),
        stats != nullptr && stats->enabled ? &copy_seconds : nullptr);
    // The copy is measured in seconds and the statistics are kept in milliseconds.
    if (stats != nullptr && stats->enabled) stats->bg_copy += copy_seconds * 1000.0;
    // Drawn before the dump and the upload, so that both contain the bars.
    bars(frame.frame());
    dump_steady_wide(surface.switches.dump_steady, surface.services.dumps.steady_wide, frame.frame(), w, h);
    {
        // The inner block ends the upload timing before the verification below, which would
        // otherwise be counted as upload.
        const Section upload(stats, &FrameStats::upload);
        surface.upload_dirty(frame.frame(), canvas_width, region, this);
    }
    // Redraws the frame from the same background and callbacks, then has the surface check the
    // partially updated picture against it.
    if (surface.dirty_verify) {
        const std::vector<std::uint8_t>& reference = frame.reference(bg, make_target, draw, bars);
        surface.verify_dirty(reference, canvas_width);
    }
}

// Draws the current screen's entities, the mirrored bubbles, the effects, then the margin
// monsters, each over what came before. Works at either scale through `target.scale`.
void WidescreenPresenter::draw_wide_foreground(RenderTarget& target, const core::SystemsState& state) {
    const Section section(stats, &FrameStats::foreground);
    const LevelRenderAssets& assets = level.assets();
    draw_entities(target, state, assets, true);
    // Opens the side clips so that bubbles and effects can reach into the margins. The bubbles are
    // mirrored only on sides without a neighbour.
    target.clip_left = -kClipOpen;
    target.clip_right = kClipOpen;
    draw_mirrored_lava_bubbles(target, state, assets, !has_left, !has_right);
    level.draw_effects(target);
    // These are the open clips set above, not the caller's, so the target leaves this method with
    // open sides.
    const int saved_left = target.clip_left;
    const int saved_right = target.clip_right;
    const int t = target.scale;
    auto draw_monsters = [&](const std::vector<core::Entity>& monsters, int dx) {
        for (const core::Entity& e : monsters) {
            // A negative index or one past the sprite bank draws nothing. The sign is tested
            // first, because the cast would turn a negative index into a huge one.
            if (e.sprite < 0 || static_cast<std::size_t>(e.sprite) >= assets.object_sprites.size()) continue;
            blit_sprite(target, assets.object_sprites[static_cast<std::size_t>(e.sprite)], assets.palette,
                        static_cast<float>(e.x + dx), static_cast<float>(e.y), e.mirror != 0);
        }
    };
    const systems::MarginMonsters& monsters = level.margin_monsters();
    if (has_left) {
        // The left monsters use their own screen's coordinates. One at x 300 moves to -20, which
        // is canvas column 33 with margin 53. The clip ends at the seam, so a sprite crossing it
        // does not cover the game picture.
        target.clip_left = 0;
        target.clip_right = t * margin;
        draw_monsters(monsters.left, -kGameWidth);
    }
    if (has_right) {
        // The mirror case: x 10 becomes 330, canvas column 383 with margin 53, and the clip starts
        // at the seam, column 373.
        target.clip_left = t * (margin + kGameWidth);
        target.clip_right = kClipOpen;
        draw_monsters(monsters.right, kGameWidth);
    }
    target.clip_left = saved_left;
    target.clip_right = saved_right;
}

// Hashes everything the overlay's look depends on: salt, the two caller values, margin, canvas
// width and each text with its place and colour. Anything new that changes the drawn text has to
// be mixed in, or a stale overlay is reused.
std::uint64_t WidescreenPresenter::overlay_key(const enhance::EnhancedHudLayout& layout, int a, int b) const {
    using formats::hash_mix;
    const std::uint64_t salt = level.overlay_salt();
    if (salt == 0) return 0;
    auto sign = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
    std::uint64_t h = formats::kHashStart;
    h = hash_mix(h, salt);
    h = hash_mix(h, sign(a));
    h = hash_mix(h, sign(b));
    h = hash_mix(h, sign(margin));
    // Only xored in; the multiplication that completes the step is the first one in the loop, or
    // the one after it when there are no texts.
    h ^= sign(canvas_width);
    for (const enhance::EnhancedHudLayout::TextItem& item : layout.texts) {
        h *= formats::kHashPrime;
        for (const char c : item.text) h = hash_mix(h, static_cast<std::uint8_t>(c));
        // Closes the string, so that its last characters do not run straight into the coordinates.
        h = hash_mix(h, 1U);
        h = hash_mix(h, sign(item.x));
        h = hash_mix(h, sign(item.y));
        // Packs the colour into one number: 1, 2, 3 gives 65536 + 512 + 3 = 66051.
        h ^= std::uint64_t{item.colour.r} * 65536U + std::uint64_t{item.colour.g} * 256U + item.colour.b;
    }
    h *= formats::kHashPrime;
    // Zero means "do not reuse", so a hash that happens to be zero is moved to 1.
    return h == 0 ? 1 : h;
}

void WidescreenPresenter::show_wide_with_hud(const enhance::EnhancedHudLayout* layout) {
    const Section section(stats, &FrameStats::scene);
    SDL_Renderer* renderer = surface.renderer;
    if (renderer == nullptr) return;
    surface.show(active ? surface.wide_texture_for(canvas_width) : nullptr, nullptr);
    show_hud_text(layout);
}

void WidescreenPresenter::show_hud_text(const enhance::EnhancedHudLayout* layout) {
    SDL_Renderer* renderer = surface.renderer;
    if (renderer == nullptr || layout == nullptr) return;
    // The output size is part of the key, so a resized window redraws the text.
    const std::uint64_t key = overlay_key(*layout, out_w, out_h);
    int width = 0;
    int height = 0;
    if (surface.overlay.begin(renderer, surface.text, width, height, key)) {
        draw_wide_hud_text(surface.overlay.canvas(), *layout);
        surface.overlay.flush(renderer, surface.overlay_target.width, surface.overlay_target.height);
    } else if (key != 0) {
        // `begin` declined a redraw for a real key, so the kept overlay is shown again. With key 0
        // there is nothing to reuse.
        surface.overlay.flush(renderer, surface.overlay_target.width, surface.overlay_target.height);
    }
}

void WidescreenPresenter::draw_wide_hud_text(enhance::Canvas canvas,
                                             const enhance::EnhancedHudLayout& layout) {
    const Section section(stats, &FrameStats::glyph);
    enhance::HdText& text = surface.text;
    const int c = canvas_width;
    if (c <= 0) return;
    // The wide canvas as the renderer letterboxes it: a window wider than the
    // widest margin allows leaves bars at the sides. Otherwise the canvas
    // fills the output but for its width's rounding to whole game pixels,
    // and the texts keep their places on the whole output.
    const LogicalDims logical{surface.overlay_target.width, surface.overlay_target.height};
    GameArea area = fit_game_area(canvas.width, canvas.height, logical, false, 1, 0);
    // Counts as bars only when the leftover is at least one game pixel. For a 1920 pixel output
    // and a 426 wide canvas, 4 spare pixels give 1704 and are ignored, while 5 give 2130 and
    // count. The wide type keeps the products from overflowing.
    const bool bars = static_cast<long long>(canvas.width - area.width) * c >= canvas.width ||
                      static_cast<long long>(canvas.height - area.height) * kGameHeight >= canvas.height;
    if (!bars) area = GameArea{0, 0, canvas.width, canvas.height};
    text.set_px(hud_text_px(area.width, area.height, c));
    const double per_pixel = static_cast<double>(area.width) / c;
    const double per_row = static_cast<double>(area.height) / kGameHeight;
    for (const enhance::EnhancedHudLayout::TextItem& item : layout.texts) {
        // The margin is added before scaling. With 1920 output pixels over 426, margin 53 and x 10
        // give 63 * 4.507 = 283.9, so column 284.
        text.draw(canvas, area.x + rounded(per_pixel * (margin + item.x)), area.y + rounded(per_row * item.y),
                  item.text, item.colour);
    }
    // Goes over the HUD text on the same canvas. The key knows of these overlays only through the
    // level's salt, which therefore has to change when they do.
    level.draw_overlays(canvas);
}

void WidescreenPresenter::flip() {
    SDL_Renderer* renderer = surface.renderer;
    if (renderer == nullptr) return;
    const Section section(stats, &FrameStats::swap);
    surface.present();
}

}  // namespace quorlix::presentation
