/*
 * Uploads a level frame to a texture, shows that texture, lays vector text over it, then takes a
 * requested screenshot and presents. The full and pause paths share present_frame, which calls
 * upload and then finish; the steady and composed paths can upload just the changed rectangles and
 * join the others at finish. Enhanced HUD bars are painted into the pixels before the upload,
 * while the HUD texts go to a separate overlay that a content key lets stay cached between frames.
 * The steady path remembers its last blit log, HUD rectangles and background key, and
 * present_composed invalidates that memory.
 */
#include "presentation/render/frame_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "enhance/upscale.h"
#include "formats/hash.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/entity_draw.h"
#include "presentation/render/glyph.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/sprite_blit.h"
#include "presentation/render/texture_present.h"

namespace quorlix::presentation {

namespace {

constexpr std::uint64_t kHashStart = 0x14650fb0739d0383ULL;
constexpr std::uint64_t kHashPrime = 0x100000001b3ULL;

using formats::Rgb;

// The level-start sign of a surface without vector text.
constexpr int kStartSignLeft = 132;
constexpr int kStartSignRight = 133;

}  // namespace

std::uint64_t hud_overlay_key(const enhance::EnhancedHudLayout& layout, std::uint64_t value) {
    if (value == 0) return 0;
    std::uint64_t h = formats::kHashStart;
    // Position, characters and colour of each text enter the key, so a moved or recoloured text
    // changes it as a new string does. The colour is packed into one number: 255, 85, 85 folds as
    // 0xFF5555.
    for (const enhance::EnhancedHudLayout::TextItem& item : layout.texts) {
        h = formats::hash_fold(h, static_cast<std::uint32_t>(item.x));
        h = formats::hash_fold(h, static_cast<std::uint32_t>(item.y));
        h = formats::hash_text(item.text, h);
        h = formats::hash_fold(h,
                               (std::uint64_t{item.colour.r} << 16) | (item.colour.g << 8) | item.colour.b);
    }
    h = formats::hash_fold(h, value);
    // 0 is reserved for "redraw every time", so a hash that happens to be 0 is moved to 1.
    return h == 0 ? 1 : h;
}

// Works in long long because the cross products of two sizes could overflow an int. A 1920x1080
// canvas with a 320x240 target compares 345600 with 460800, so the height is kept, the width
// becomes 1440 and x is 240.
GameArea fit_game_area(int canvas_width, int canvas_height, LogicalDims target, bool wide, int scale,
                       int margin) {
    const long long w = canvas_width;
    const long long h = canvas_height;
    const long long j = target.width;
    const long long k = target.height;
    if (j <= 0 || k <= 0) return {0, 0, canvas_width, canvas_height};
    long long fw = w;
    long long fh = h;
    // Compares the two aspect ratios without dividing: a canvas at least as tall as the target's
    // shape keeps its full width and gets bars above and below, otherwise bars at the sides.
    if (h * j >= w * k) {
        fh = w * k / j;
    } else {
        fw = h * j / k;
    }
    GameArea area{static_cast<int>((w - fw) / 2), static_cast<int>((h - fh) / 2), static_cast<int>(fw),
                  static_cast<int>(fh)};
    // Here the target spans the wide canvas in output pixels, so the margin is scaled before it is
    // fitted. Scale 4, margin 50 and a 1680x800 target on a canvas of that size move x to 200 and
    // narrow the width to 1280.
    if (wide) {
        area.x += static_cast<int>(static_cast<long long>(scale) * margin * fw / j);
        area.width = static_cast<int>(static_cast<long long>(scale) * 320 * fw / j);
    }
    return area;
}

// A key of 0 would come out nonzero and be taken for cacheable, so the caller must keep 0 away
// from this fold, as finish does.
std::uint64_t fold_overlay_key(std::uint64_t key, LogicalDims target, bool wide) {
    std::uint64_t h = key;
    h = (h ^ kHashStart) * kHashPrime;
    h = (h ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(target.width))) * kHashPrime;
    h = (h ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(target.height))) * kHashPrime;
    h = (h ^ ((wide ? 1U : 0U) ^ 3U)) * kHashPrime;
    return h == 0 ? 1 : h;
}

int scale_to_area(int offset, int value, int fitted, int units) {
    if (units == 0) return offset;
    // With offset 0, 5 of 320 units across 1000 pixels is 15.625 and lands on 16. The double
    // product also keeps large areas from overflowing.
    return offset + static_cast<int>(static_cast<double>(value) * fitted / units + 0.5);
}

// An area of 1440x1080 showing 320 pixels across allows 36 by width and 43 by height, so 36 is
// used.
int hud_text_px(int area_width, int area_height, int across) {
    if (across <= 0) return 1;
    const long long by_width = static_cast<long long>(area_width) * 8 / across;
    const long long by_height = static_cast<long long>(area_height) * 8 / 200;
    return static_cast<int>(std::max(1LL, std::min(by_width, by_height)));
}

// The layout's texts have no rectangles here because they are drawn into the overlay, not into the
// frame's pixels.
void hud_dirty_rects(const enhance::EnhancedHudLayout& layout, int scale, int margin, int width, int height,
                     std::vector<DirtyRect>& out) {
    out.clear();
    auto add = [&](int x, int y, int w, int h) {
        add_dirty(out, {scale * (x + margin), scale * y, scale * (x + margin + w), scale * (y + h)}, width,
                  height);
    };
    for (const enhance::EnhancedHudLayout::Box& box : layout.boxes) add(box.x, box.y, box.w, box.h);
    for (const enhance::EnhancedHudLayout::Fill& fill : layout.fills) add(fill.x, fill.y, fill.w, fill.h);
}

FramePresenter::FramePresenter(LevelSurface& surface, WidescreenLink& widescreen, FrameDecor& decor,
                               enhance::HdAssetCache& cache, std::string& pending_shot)
    : surface_(surface), widescreen_(widescreen), decor_(decor), cache_(cache), pending_shot_(pending_shot) {}

void FramePresenter::draw_hud_for(const LevelFrameView& view, FrameBuffer& frame) {
    const core::SystemsState& shown = view.state;
    const LevelRenderAssets& assets = view.assets;
    const std::vector<formats::Sprite>& font = view.glyphs;
    if (!surface_.hd) {
        decor_.draw_hud(frame, shown, font, assets.object_sprites, assets.palette, false);
        if (surface_.toast.active(SDL_GetTicks())) {
            const bool ok = *surface_.toast.ok;
            const std::string message = surface_.toast.message();
            const int x = (320 - glyph_text_width(font, message)) / 2;
            // The message is drawn twice, first in black one pixel right and down, so the coloured
            // copy over it gets a shadow and stays readable on a bright background.
            draw_glyph_text(frame, font, message, x + 1, 41, Rgb{0, 0, 0});
            draw_glyph_text(frame, font, message, x, 40, ok ? Rgb{255, 255, 255} : Rgb{255, 85, 85});
        }
        return;
    }
    // The scratch layer starts transparent, so each fourth byte is set to 255 to make it opaque
    // before the HUD is drawn. The colour bytes are left as they were.
    for (std::size_t i = 3; i < scratch_.pixels.size(); i += 4) scratch_.pixels[i] = 255;
    const bool vector = surface_.has_vector_text();
    decor_.draw_hud(scratch_, shown, font, assets.object_sprites, assets.palette, vector);
    // The sign is drawn here only without vector text, and only while the countdown is 2 to 17
    // inclusive.
    if (vector || shown.intro_countdown < 2 || shown.intro_countdown > 17) return;
    const int s = surface_.scale;
    RenderTarget target = hd_target(frame, true, {s, &cache_, &surface_.hd_profile});
    const std::vector<formats::Sprite>& objects = assets.object_sprites;
    // Each sprite is checked on its own, so a set of exactly 133 sprites shows the left half and
    // skips the right instead of reading past the end.
    if (objects.size() > static_cast<std::size_t>(kStartSignLeft)) {
        blit_sprite(target, objects[kStartSignLeft], assets.palette, 128.0F, 100.0F, false);
    }
    if (objects.size() > static_cast<std::size_t>(kStartSignRight)) {
        blit_sprite(target, objects[kStartSignRight], assets.palette, 162.0F, 97.0F, false);
    }
}

// The result tells finish which texture to show, so the two calls belong together in this order.
// With widescreen active, a frame that is not a native wide canvas still goes into the 320-wide
// texture and returns false, and finish then centres it.
bool FramePresenter::upload(FrameBuffer& frame, const enhance::EnhancedHudLayout* layout) {
    const int s = surface_.scale;
    if (surface_.hd) {
        if (wide_active()) {
            const int canvas = widescreen_.link_canvas_width();
            if (surface_.wide_texture_for(canvas) != nullptr && frame.width == canvas &&
                frame.height == 200) {
                // The frame is enlarged first and the bars are painted on the enlarged copy, so
                // they are drawn at output resolution and do not pass through the upscaler.
                enhance::Rgba big = enhance::upscale_rgba(frame.pixels, canvas, 200, s, surface_.hd_profile,
                                                          surface_.services.upscale);
                if (layout != nullptr) {
                    enhance::draw_enhanced_hud_bars(enhance::canvas_over(big, canvas * s, 200 * s), s,
                                                    *layout, wide_margin());
                }
                surface_.upload(big, canvas, LevelSurface::Res::output);
                return true;
            }
        }
        // The frame is already at output size, so no upscale is needed and the bars are painted
        // straight into the caller's pixels.
        if (frame.width == s * 320) {
            if (layout != nullptr) {
                enhance::draw_enhanced_hud_bars(enhance::canvas_over(frame.pixels, frame.width, frame.height),
                                                s, *layout, 0);
            }
            surface_.upload(frame.pixels, 320, LevelSurface::Res::output);
            return false;
        }
        // From here the frame is taken to be 320x200 native pixels.
        enhance::Rgba big =
            enhance::upscale_rgba(frame.pixels, 320, 200, s, surface_.hd_profile, surface_.services.upscale);
        if (layout != nullptr) {
            enhance::draw_enhanced_hud_bars(enhance::canvas_over(big, 320 * s, 200 * s), s, *layout, 0);
        }
        surface_.upload(big, 320, LevelSurface::Res::output);
        return false;
    }
    if (decor_.picker_open()) decor_.draw_picker_native(frame);
    // A frame of another width is not uploaded, and the texture keeps what it held.
    if (frame.width == 320) surface_.upload(frame.pixels, 320, LevelSurface::Res::native);
    return false;
}

void FramePresenter::draw_overlay(const enhance::EnhancedHudLayout* layout, bool picker,
                                  const PausedFrame* paused, std::uint64_t key, bool wide) {
    SDL_Renderer* renderer = surface_.renderer;
    TextOverlay& overlay = surface_.overlay;
    enhance::HdText& text = surface_.text;
    int width = 0;
    int height = 0;
    const bool draw = overlay.begin(renderer, text, width, height, key);
    const LogicalDims target{surface_.overlay_target.width, surface_.overlay_target.height};
    if (!draw) {
        // A kept key shows the cached overlay; key 0 with nothing drawn shows nothing.
        if (key != 0) overlay.flush(renderer, target.width, target.height);
        return;
    }
    const GameArea area = fit_game_area(width, height, target, wide, surface_.scale, wide_margin());
    const enhance::Canvas canvas = overlay.canvas();
    if (layout != nullptr) {
        // The size is saved because the HUD may change it below; it is put back before the level
        // overlays, the picker and the pause are drawn, so they do not inherit the HUD's letter
        // size.
        const int px = text.px();
        if (wide) {
            widescreen_.draw_wide_hud_text(canvas, *layout);
        } else {
            text.set_px(hud_text_px(area.width, area.height, 320));
            for (const enhance::EnhancedHudLayout::TextItem& item : layout->texts) {
                text.draw(canvas, scale_to_area(area.x, item.x, area.width, 320),
                          scale_to_area(area.y, item.y, area.height, 200), item.text, item.colour);
            }
        }
        text.set_px(px);
        // On the wide canvas draw_wide_hud_text has already drawn the level's overlays, so drawing
        // them here too would double them.
        if (!wide) decor_.draw_level_overlays(canvas);
    }
    if (picker) decor_.draw_picker_vector(canvas);
    if (paused != nullptr) paused->overlay.draw_vector(canvas, text, area);
    overlay.flush(renderer, target.width, target.height);
}

void FramePresenter::finish(bool wide_uploaded, const enhance::EnhancedHudLayout* layout, bool present_now,
                            const PausedFrame* paused) {
    SDL_Renderer* renderer = surface_.renderer;
    const bool wide = wide_active();
    const int s = surface_.scale;
    if (wide_uploaded) {
        surface_.show(surface_.wide_texture_for(widescreen_.link_canvas_width()), nullptr);
    } else if (wide) {
        // The 320-wide picture goes between the margins: scale 4 and margin 50 give x 200 and
        // width 1280.
        const SDL_Rect centre{s * wide_margin(), 0, s * 320, s * 200};
        surface_.show(surface_.texture, &centre);
    } else {
        surface_.show(surface_.texture, nullptr);
    }

    const bool vector = surface_.has_vector_text();
    const bool picker = vector && decor_.picker_open();
    const PausedFrame* shown = vector && paused != nullptr && paused->overlay.open() ? paused : nullptr;
    const bool something = picker || shown != nullptr;
    if (vector && (layout != nullptr || something)) {
        // The key stays 0 while the picker or a pause shows, because the key covers the HUD texts
        // and not their contents; a cached overlay could otherwise hide a change in them.
        std::uint64_t key = 0;
        if (layout != nullptr && !something) {
            key = widescreen_.frame_overlay_key(*layout);
            if (key != 0) {
                key = fold_overlay_key(key, {surface_.overlay_target.width, surface_.overlay_target.height},
                                       wide);
            }
        }
        draw_overlay(layout, picker, shown, key, wide);
    }

    std::string shot;
    // A pending script shot wins over the pause's own path. Capturing here, after the overlay,
    // puts the vector text into the picture.
    if (!pending_shot_.empty()) {
        shot = pending_shot_;
    } else if (paused != nullptr && paused->shot != nullptr) {
        shot = *paused->shot;
    }
    if (!shot.empty()) {
        // Before presenting: the back buffer is undefined after a present on GPU renderers.
        surface_.services.shot_written("quorlix", shot, capture_renderer_output(renderer, shot));
        pending_shot_.clear();
    }
    if (present_now) surface_.present();
}

void FramePresenter::present(const LevelFrameView& view, FrameBuffer& frame, bool with_hud,
                             bool present_now) {
    present_frame(view, frame, with_hud, present_now, nullptr);
}

void FramePresenter::present_frame(const LevelFrameView& view, FrameBuffer& frame, bool with_hud,
                                   bool present_now, const PausedFrame* paused) {
    std::optional<enhance::EnhancedHudLayout> layout;
    // The layout must outlive both calls below, which get a pointer into it. It may also come back
    // empty, and then neither bars nor HUD texts are drawn.
    if (with_hud) layout = surface_.hud_layout(view.state);
    const enhance::EnhancedHudLayout* shown = layout ? &*layout : nullptr;
    const bool wide = upload(frame, shown);
    finish(wide, shown, present_now, paused);
}

void FramePresenter::present_steady(const LevelFrameView& view, FrameBuffer& frame,
                                    std::vector<BlitRecord>& blit_log, std::uint64_t key) {
    // Runs before the scale and the layout are read, so both belong to the window size this frame
    // is presented at.
    widescreen_.sync_output();
    const int s = surface_.scale;
    const std::optional<enhance::EnhancedHudLayout> layout = surface_.hud_layout(view.state);
    hud_rects_.clear();
    // The bars change pixels that the blit log knows nothing of, so their rectangles are handed to
    // the comparison separately.
    if (layout) {
        enhance::draw_enhanced_hud_bars(enhance::canvas_over(frame.pixels, frame.width, frame.height), s,
                                        *layout, 0);
        hud_dirty_rects(*layout, s, 0, frame.width, frame.height, hud_rects_);
    }
    // The region stays null, for a frame with no usable predecessor, unless dirty uploads are on,
    // an earlier steady frame is on record and the background key is the same. A log compared
    // across two backgrounds would miss the pixels where only the background differs.
    const std::vector<DirtyRect>* region = nullptr;
    if (surface_.dirty_on() && have_previous_ && key == previous_key_)
        region = &diff_.region(blit_log, hud_rects_);
    surface_.upload_dirty(frame.pixels, 320, region, this);
    // Swapping makes this frame's log the next comparison's base without copying it. It must
    // follow the upload, since the region was computed from the old log and is borrowed from the
    // diff.
    std::swap(blit_log, diff_.previous_log);
    diff_.previous_extras = hud_rects_;
    previous_key_ = key;
    have_previous_ = true;
    if (surface_.dirty_verify) surface_.verify_dirty(frame.pixels, 320);
    finish(false, layout ? &*layout : nullptr, true);
}

void FramePresenter::present_composed(FrameBuffer& frame, const std::vector<DirtyRect>* region,
                                      const std::optional<enhance::EnhancedHudLayout>& layout) {
    widescreen_.sync_output();
    if (layout) {
        enhance::draw_enhanced_hud_bars(enhance::canvas_over(frame.pixels, frame.width, frame.height),
                                        surface_.scale, *layout, 0);
    }
    // Switching dirty uploads off discards the caller's region, just as a frame composed whole
    // passes null.
    surface_.upload_dirty(frame.pixels, 320, surface_.dirty_on() ? region : nullptr, this);
    // The steady path's own record no longer describes what the texture holds.
    have_previous_ = false;
    finish(false, layout ? &*layout : nullptr, true);
}

void FramePresenter::present_paused(const LevelFrameView& view, const PausedOverlay& overlay,
                                    const std::string* shot) {
    widescreen_.sync_output();
    // The frozen screen is built at native size even on an HD surface; upload enlarges it
    // afterwards.
    FrameBuffer frame = make_frame(320, 200);
    RenderTarget target = target_over(frame);
    draw_background(target, view.state, view.assets, {});
    FrameBuffer canvas;
    // The frame holds only the background at this point, as widen_paused requires. When it
    // succeeds it has drawn the sprites itself, so draw_entities runs only in the other case.
    if (widescreen_.widen_paused(frame, view.state, canvas)) {
        // The move replaces the pixels that target points to, so target must not be drawn through
        // after this.
        frame = std::move(canvas);
    } else {
        draw_entities(target, view.state, view.assets, true);
    }
    // With a vector font the native pass leaves the texts out and finish draws them on the
    // overlay; without one they must go into the pixels here, because finish then skips the
    // overlay.
    const bool glyph_text = !surface_.has_vector_text();
    overlay.draw_native(frame, view.glyphs, glyph_text, view.assets);
    const PausedFrame paused{overlay, shot};
    present_frame(view, frame, true, true, &paused);
}

}  // namespace quorlix::presentation
