/*
 * Moves finished 200-row frames of a level into streaming textures and from there to the window.
 * An upload picks the main texture for a width of 320 or the wide one otherwise, sends the whole
 * frame or its changed rectangles, and notes in that texture's UploadState what the output has yet
 * to show. `show` then uses up those notes by one of three routes: straight into the window's
 * surface, through a stretched copy kept between frames, or through the renderer. A frame is
 * uploaded, then shown, then presented, because `present` picks its route by what `show` or
 * `show_rgba` left behind. Pixels written past the textures must reset these notes, or a later
 * partial update would leave stale areas.
 */
#include "presentation/render/level_surface.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "enhance/upscale.h"
#include "presentation/base/base_dir.h"
#include "presentation/base/failure.h"
#include "presentation/render/dirty_rects.h"
#include "presentation/render/frame_stats.h"
#include "presentation/render/present_output.h"
#include "presentation/render/sharp_filter.h"
#include "presentation/render/texture_format.h"

namespace quorlix::presentation {

namespace {

// A merge may cover this many pixels beyond the two rectangles it joins:
// fewer update calls for a little more traffic.
constexpr std::int64_t kMergeSlack = 4096;

// Neither input may be empty, since an empty rectangle's corners would still stretch the box;
// `merge_dirty_rects` drops those first.
DirtyRect bounding_box(const DirtyRect& a, const DirtyRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool bands_wanted(const RenderSwitches& switches) {
    return switches.dirty_upload == "bands";
}

// Frames are copied, not blended (the alpha byte never shows), so the
// renderer need neither clear behind them nor mix them.
SDL_Texture* make_streaming(SDL_Renderer* renderer, int width, int height, Uint32 format) {
    // Callers take null as having no texture and skip the work, so a surface without a renderer
    // can still be constructed.
    if (renderer == nullptr || width <= 0 || height <= 0) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (t != nullptr) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    return t;
}

}  // namespace

std::int64_t rect_area(const DirtyRect& rect) {
    if (rect.empty()) return 0;
    return static_cast<std::int64_t>(rect.x1 - rect.x0) * static_cast<std::int64_t>(rect.y1 - rect.y0);
}

// Two 10 by 10 rectangles at x 0 and x 100 in the same rows have a box of 1100 pixels, below 200 +
// 4096, so they merge. A flat 1000 by 10 and a tall 10 by 1000 rectangle that cross do not, so the
// result can still hold overlaps. The loop ends because a merge shortens the list by one.
std::vector<DirtyRect> merge_dirty_rects(std::span<const DirtyRect> rects) {
    std::vector<DirtyRect> list;
    for (const DirtyRect& r : rects) {
        if (!r.empty()) list.push_back(r);
    }
    bool merged = true;
    while (merged && list.size() >= 2) {
        merged = false;
        for (std::size_t i = 0; i < list.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                const DirtyRect box = bounding_box(list[i], list[j]);
                if (rect_area(box) <= rect_area(list[i]) + rect_area(list[j]) + kMergeSlack) {
                    // The box takes the earlier place and the later entry goes. A grown box may
                    // now qualify with entries already passed over, so the scan starts again from
                    // the front.
                    list[i] = box;
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    return list;
}

// Rows 10 to 20, 20 to 30 and 40 to 50 give two bands, 10 to 30 and 40 to 50. The bands never
// overlap or touch.
std::vector<DirtyRect> dirty_row_bands(std::span<const DirtyRect> rects, int row_width) {
    std::vector<DirtyRect> sorted;
    for (const DirtyRect& r : rects) {
        if (!r.empty()) sorted.push_back(r);
    }
    // With the tops in ascending order, a rectangle can only join the last band, so one comparison
    // is enough.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DirtyRect& a, const DirtyRect& b) { return a.y0 < b.y0; });
    std::vector<DirtyRect> bands;
    for (const DirtyRect& r : sorted) {
        if (!bands.empty() && r.y0 <= bands.back().y1) {
            // The maximum matters when a rectangle ends inside the band: its smaller y1 must not
            // shorten it.
            bands.back().y1 = std::max(bands.back().y1, r.y1);
        } else {
            bands.push_back({0, r.y0, row_width, r.y1});
        }
    }
    return bands;
}

void append_save_toast(enhance::EnhancedHudLayout& layout, const enhance::HdText& text,
                       const std::string& message, bool ok) {
    // A message 40 wide starts at x 140; one wider than 320 gets a negative x and runs over both
    // edges evenly.
    const int x = (320 - text.measure(message)) / 2;
    // The shadow is appended before the message, so drawing in list order puts the message on top.
    layout.texts.push_back({x + 1, 41, message, enhance::Rgb{0, 0, 0}});
    layout.texts.push_back({x, 40, message, ok ? enhance::Rgb{235, 235, 235} : enhance::Rgb{210, 55, 45}});
}

LevelSurface::LevelSurface(RenderServices& services_in, SDL_Window* window_in, SDL_Renderer* renderer_in,
                           bool hd_in, int scale_in, std::string_view font_file,
                           const std::string& hd_profile_in, LogicalDims dims, const DevSwitches& dev)
    : services(services_in),
      window(window_in),
      renderer(renderer_in),
      hd(hd_in),
      scale(std::max(1, scale_in)),
      hd_profile(hd_profile_in),
      overlay_target{renderer_in, dims.width, dims.height},
      switches(dev.render) {
    // The format has to be settled before a texture is made: the textures are created with it, and
    // each UploadState carries it to the row copy.
    texture_format = level_texture_format(renderer, window);
    SDL_RendererInfo info{};
    // A failed query counts as not software, which leaves `window_output` null and sends frames
    // through the renderer.
    software = renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 &&
               (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    main_state.format = texture_format;
    if (software && window != nullptr)
        window_output = std::make_unique<WindowOutput>(services.output, window, renderer);
    texture = make_streaming(renderer, 320 * scale, 200 * scale, texture_format);
    dirty_verify = switches.dirty_verify != 0;
    if (window_output != nullptr) window_output->verify = dirty_verify;
    overlay.verify = switches.overlay_verify;
    // A missing font does not stop construction. `has_vector_text` asks the font itself, so
    // `hud_layout` then returns nothing.
    if (hd) {
        const std::string base = sdl_base_dir();
        if (!text.load(base, scale, font_file, text_or_null(dev.enhance.font))) {
            report_failure("%s", enhance::font_missing_message(font_file, base).c_str());
        }
    }
}

LevelSurface::~LevelSurface() {
    if (dirty_verify) {
        std::fprintf(stderr, "dirty-verify: checked=%lu partial=%lu mismatches=%lu\n",
                     static_cast<unsigned long>(checked), static_cast<unsigned long>(partial),
                     static_cast<unsigned long>(mismatches));
    }
    // SDL frees a renderer's textures along with the renderer, so the surface must be destroyed
    // while its renderer still exists.
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (wide_texture != nullptr) SDL_DestroyTexture(wide_texture);
    if (output != nullptr) SDL_DestroyTexture(output);
}

bool LevelSurface::dirty_on() const {
    // The qualified name reaches the free function; a bare `dirty_on` would find this member
    // instead.
    return presentation::dirty_on(switches);
}

SDL_Texture* LevelSurface::wide_texture_for(int width) {
    if (wide_texture == nullptr || wide_width != width) {
        if (wide_texture != nullptr) SDL_DestroyTexture(wide_texture);
        wide_texture = make_streaming(renderer, width * scale, 200 * scale, texture_format);
        wide_width = wide_texture != nullptr ? width : 0;
        // The fresh state has no source and counts all of the texture as unshown, so the new
        // texture is filled and stretched whole, even if SDL places it at the old one's address.
        wide_state = UploadState{};
        wide_state.format = texture_format;
    }
    return wide_texture;
}

// `state` is set even when the returned texture is null, so callers test the texture before they
// use either.
SDL_Texture* LevelSurface::texture_for(int width, UploadState*& state) {
    if (width == 320) {
        state = &main_state;
        return texture;
    }
    state = &wide_state;
    return wide_texture_for(width);
}

// Makes nothing and does not check the wide texture's width: `texture_for` must have run for the
// same width first.
SDL_Texture*& LevelSurface::texture_slot(int width) {
    return width == 320 ? texture : wide_texture;
}

// The overlay keeps pointers into `frame_stats`, so that object must stay in place for as long as
// the overlay may count.
void LevelSurface::count_into(FrameStats& frame_stats) {
    stats = &frame_stats;
    overlay.clear_ms = &frame_stats.overlay_clear;
    overlay.upload_ms = &frame_stats.overlay_upload;
    overlay.blit_ms = &frame_stats.overlay_blit;
    overlay.scan_ms = &frame_stats.overlay_hash;
    overlay.skipped = &frame_stats.overlay_skipped;
    overlay.ms_per_count = frame_stats.ms_per_count;
    overlay.timing = frame_stats.enabled;
}

void LevelSurface::put_rect(SDL_Texture* target, const UploadState& state, const SDL_Rect& area,
                            const std::uint8_t* pixels, int pitch) {
    void* out = nullptr;
    int out_pitch = 0;
    if (SDL_LockTexture(target, &area, &out, &out_pitch) != 0) return;
    // Locked memory need not hold the old pixels, so the whole area is written. The two pitches
    // are separate because the source steps by full frame rows while SDL chooses its own step.
    copy_rgba_rows(pixels, pitch, static_cast<std::uint8_t*>(out), out_pitch, area.w, area.h, state.format);
    SDL_UnlockTexture(target);
}

// `rgba` must hold the full output-sized frame. `source` becomes the identity that later partial
// uploads are compared with.
void LevelSurface::whole_upload(int width, UploadState& state, std::span<const std::uint8_t> rgba,
                                const void* source) {
    SDL_Texture* target = texture_slot(width);
    if (target == nullptr) return;
    put_rect(target, state, SDL_Rect{0, 0, width * scale, 200 * scale}, rgba.data(), width * scale * 4);
    state.source = source;
    state.unshown.clear();
    // The flag covers the whole texture, which is why the single rectangles could be cleared just
    // before.
    state.unshown_whole = true;
    if (dirty_verify) {
        state.shadow.assign(rgba.begin(), rgba.end());
        state.shadow_valid = true;
    }
}

void LevelSurface::upload(std::span<const std::uint8_t> rgba, int width, Res res) {
    if (width <= 0) return;
    UploadState* state = nullptr;
    SDL_Texture* target = texture_for(width, state);
    if (target == nullptr) return;
    const std::size_t native_bytes = static_cast<std::size_t>(width) * 200U * 4U;
    // Scale enters twice, for width and height: a 320-wide frame is 256,000 bytes in game pixels
    // and 2,304,000 at scale 3. Shorter buffers are ignored, longer ones cut to size.
    const std::size_t output_bytes =
        native_bytes * static_cast<std::size_t>(scale) * static_cast<std::size_t>(scale);
    // At scale 1 both sizes are equal, so a native frame needs no upscaling.
    if (res == Res::output || scale < 2) {
        if (rgba.size() < output_bytes) return;
        // The null source ties the texture to no buffer, so the next `upload_dirty` naming a real
        // one sends its frame whole.
        whole_upload(width, *state, rgba.first(output_bytes), nullptr);
        return;
    }
    if (rgba.size() < native_bytes) return;
    const enhance::Rgba big =
        enhance::upscale_rgba(rgba.first(native_bytes), width, 200, scale, hd_profile, services.upscale);
    whole_upload(width, *state, big, nullptr);
}

void LevelSurface::upload_dirty(std::span<const std::uint8_t> rgba, int width,
                                const std::vector<DirtyRect>* rects, const void* source) {
    if (width <= 0) return;
    UploadState* state = nullptr;
    SDL_Texture* target = texture_for(width, state);
    if (target == nullptr) return;
    const int row = width * scale;  // pixels per output row
    const int rows = 200 * scale;
    const std::size_t bytes = static_cast<std::size_t>(row) * static_cast<std::size_t>(rows) * 4U;
    if (rgba.size() < bytes) return;
    rgba = rgba.first(bytes);
    // Rectangles describe changes within one buffer. Over pixels from another buffer they would
    // leave the rest of the old picture standing.
    if (rects == nullptr || source != state->source) {
        whole_upload(width, *state, rgba, source);
        return;
    }
    // The texture holds an earlier state of this very buffer.
    std::vector<DirtyRect> list =
        bands_wanted(switches) ? dirty_row_bands(*rects, row) : merge_dirty_rects(*rects);
    for (DirtyRect& r : list) {
        // Clipping keeps the lock inside the texture and the reads inside the frame. A rectangle
        // wholly outside ends up empty and is skipped below.
        r = {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, row), std::min(r.y1, rows)};
    }
    std::int64_t total = 0;
    for (const DirtyRect& r : list) total += rect_area(r);
    // At width 320 and scale 3 the texture has 576,000 pixels, so a total above 288,000 goes
    // whole. Overlaps left by merging count twice here.
    if (total > static_cast<std::int64_t>(row) * rows / 2) {
        whole_upload(width, *state, rgba, source);
        return;
    }
    const int pitch = row * 4;
    for (const DirtyRect& r : list) {
        if (r.empty()) continue;
        const SDL_Rect area{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
        // Byte offset of the rectangle's first pixel: x 10, y 2 in rows of 960 pixels is (2 * 960
        // + 10) * 4 = 7720.
        const std::size_t at = (static_cast<std::size_t>(r.y0) * static_cast<std::size_t>(row) +
                                static_cast<std::size_t>(r.x0)) *
                               4U;
        put_rect(target, *state, area, rgba.data() + at, pitch);
    }
    // Kept until the output shows the texture; a texture shown elsewhere
    // for long is stretched whole again.
    constexpr std::size_t kUnshownLimit = 512;
    // Rectangles from several uploads pile up here until a show; when the whole texture is already
    // marked they would add nothing.
    if (!state->unshown_whole) state->unshown.insert(state->unshown.end(), list.begin(), list.end());
    if (state->unshown.size() > kUnshownLimit) {
        state->unshown.clear();
        state->unshown_whole = true;
    }
    if (dirty_verify) {
        ++partial;
        // The shadow receives exactly the rectangles the texture got, not the full frame, so a
        // change missing from the list shows up as a difference in `verify_dirty`.
        if (state->shadow_valid && state->shadow.size() == bytes) {
            for (const DirtyRect& r : list) {
                if (r.empty()) continue;
                const std::size_t span_bytes = static_cast<std::size_t>(r.x1 - r.x0) * 4U;
                for (int y = r.y0; y < r.y1; ++y) {
                    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(row) +
                                            static_cast<std::size_t>(r.x0)) *
                                           4U;
                    std::memcpy(state->shadow.data() + at, rgba.data() + at, span_bytes);
                }
            }
        }
    }
}

// Compares the shadow in memory, not the texture itself, so it belongs after the upload of the
// same frame. Without a valid shadow of the right size nothing is checked or counted.
void LevelSurface::verify_dirty(std::span<const std::uint8_t> rgba, int width) {
    if (!dirty_verify || width <= 0) return;
    const UploadState& state = width == 320 ? main_state : wide_state;
    SDL_Texture* chosen = width == 320 ? texture : (wide_width == width ? wide_texture : nullptr);
    const int row = width * scale;
    const std::size_t bytes = static_cast<std::size_t>(row) * 200U * static_cast<std::size_t>(scale) * 4U;
    if (chosen == nullptr || !state.shadow_valid || state.shadow.size() != bytes || rgba.size() < bytes)
        return;
    ++checked;
    if (std::memcmp(state.shadow.data(), rgba.data(), bytes) == 0) return;
    const auto diff = std::mismatch(state.shadow.begin(), state.shadow.end(), rgba.begin());
    ++mismatches;
    // Later mismatches are still counted for the destructor's summary, but only the first five are
    // printed.
    if (mismatches > 5) return;
    // Four bytes make a pixel: a difference at byte 7720 is pixel 1930, which in rows of 960 is x
    // 10, y 2.
    const std::size_t pixel = static_cast<std::size_t>(diff.first - state.shadow.begin()) / 4U;
    std::fprintf(stderr, "dirty-verify: mismatch at present %lu, first stale pixel x=%d y=%d\n",
                 static_cast<unsigned long>(checked), static_cast<int>(pixel % static_cast<std::size_t>(row)),
                 static_cast<int>(pixel / static_cast<std::size_t>(row)));
}

void LevelSurface::show(SDL_Texture* shown, const SDL_Rect* dest) {
    UploadState* state = nullptr;
    // `state` stays null for a partial destination, the sharp filter or a hardware renderer, and
    // both program-stretched routes below are then passed over.
    if (shown != nullptr && dest == nullptr && software && !services.sharp.enabled) {
        if (shown == texture) state = &main_state;
        if (shown == wide_texture) state = &wide_state;
    }
    if (state != nullptr && window_output != nullptr && window_direct &&
        window_output->show(shown, state->unshown, state->unshown_whole, overlay.blended)) {
        state->unshown.clear();
        state->unshown_whole = false;
        output_shows = nullptr;  // the copy missed these changes
        return;
    }
    if (window_output != nullptr) {
        // From here the renderer draws the frame. `present` chooses its route by `holds_frame`, so
        // a frame held from an earlier show must be given up first.
        window_output->drop_frame();
        window_output->invalidate();
    }
    if (state != nullptr && show_stretched(shown, *state)) return;
    show_texture(services.sharp, renderer, shown, dest);
}

// On false the upload state is untouched, though the wide texture may have been remade for
// `width`, and the caller can go on to upload and show as usual.
bool LevelSurface::show_rgba(int width, RgbaRows picture, RgbaRows patch, int patch_end) {
    if (!writes_window() || width <= 0) return false;
    UploadState* state = nullptr;
    SDL_Texture* shown = texture_for(width, state);
    if (shown == nullptr || !window_output->show_rgba(shown, picture, patch, patch_end, overlay.blended))
        return false;
    // The texture no longer holds what the window shows, nor an earlier
    // state of any frame.
    state->source = nullptr;
    state->unshown.clear();
    state->unshown_whole = true;
    // The shadow no longer matches the picture on screen, so `verify_dirty` skips its check until
    // a whole upload renews it.
    state->shadow_valid = false;
    output_shows = nullptr;
    return true;
}

void LevelSurface::present() {
    if (window_output != nullptr && window_output->holds_frame()) {
        // The upload counter tells whether the overlay's pixels changed since the last present on
        // this route; `blended` alone cannot show that.
        const bool changed = overlay.uploads != overlay_uploads_seen;
        overlay_uploads_seen = overlay.uploads;
        window_output->present(overlay.blended, changed);
        return;
    }
    services.output.present(renderer);
}

void LevelSurface::set_refresh_wait(bool on) {
    if (window_output != nullptr) window_output->set_refresh_wait(on);
}

// On any false return the unshown list is left as it was, so no change is lost before a stretch
// succeeds.
bool LevelSurface::show_stretched(SDL_Texture* shown, UploadState& state) {
    const std::optional<RendererCopy> copy = renderer_copy(renderer, shown);
    if (!copy) return false;
    const StretchPlan& plan = copy->plan;
    const Uint32 format = copy->format;
    const int out_w = plan.out_w;
    const int out_h = plan.out_h;
    const int tex_w = plan.src_w;
    const int tex_h = plan.src_h;
    // A partial stretch is valid only if the output already holds this same texture under the same
    // plan; a switch of texture or a new window size needs all of it again.
    bool whole = state.unshown_whole || output_shows != shown || !(output_plan == plan);
    Uint32 output_format = 0;
    int have_w = 0;
    int have_h = 0;
    // A changed output size or pixel format calls for a new texture, whose contents are undefined
    // until it has been written whole.
    if (output == nullptr || SDL_QueryTexture(output, &output_format, nullptr, &have_w, &have_h) != 0 ||
        output_format != format || have_w != out_w || have_h != out_h) {
        if (output != nullptr) SDL_DestroyTexture(output);
        output = make_streaming(renderer, out_w, out_h, format);
        output_shows = nullptr;
        whole = true;
        if (output == nullptr) return false;
    }
    void* out_pixels = nullptr;
    int out_pitch = 0;
    void* in_pixels = nullptr;
    int in_pitch = 0;
    if (SDL_LockTexture(output, nullptr, &out_pixels, &out_pitch) != 0) return false;
    // Both textures are locked at once: `in` is read, and in a partial pass `out` must still hold
    // the earlier picture outside the rectangles. If the second lock fails, the first is released
    // before returning.
    if (SDL_LockTexture(shown, nullptr, &in_pixels, &in_pitch) != 0) {
        SDL_UnlockTexture(output);
        return false;
    }
    auto* out = static_cast<std::uint32_t*>(out_pixels);
    const auto* in = static_cast<const std::uint32_t*>(in_pixels);
    if (whole) {
        SDL_PixelFormat* black_format = SDL_AllocFormat(format);
        const Uint32 black = black_format != nullptr ? SDL_MapRGBA(black_format, 0, 0, 0, 255) : 0;
        if (black_format != nullptr) SDL_FreeFormat(black_format);
        // The plan's area outside the picture is painted black, since a new output or a changed
        // plan may have anything there. Pitches are divided by 4 because they are in bytes and the
        // pointers step by 32-bit pixels.
        fill_outside(plan, out, out_pitch / 4, black);
        stretch_rect(plan, in, in_pitch / 4, out, out_pitch / 4, {0, 0, tex_w, tex_h});
    } else {
        // Rectangles gathered over several uploads can overlap; the disjoint cover keeps shared
        // pixels from being stretched twice.
        for (const DirtyRect& r : disjoint_cover(state.unshown))
            stretch_rect(plan, in, in_pitch / 4, out, out_pitch / 4, r);
    }
    SDL_UnlockTexture(shown);
    SDL_UnlockTexture(output);
    // Cleared only now that the output really holds the changes.
    state.unshown.clear();
    state.unshown_whole = false;
    output_shows = shown;
    output_plan = plan;
    // The copy covers the whole output, bars included: nothing to clear.
    const LogicalScalingOff off(renderer);
    SDL_RenderCopy(renderer, output, nullptr, nullptr);
    return true;
}

std::optional<enhance::EnhancedHudLayout> LevelSurface::hud_layout(const core::SystemsState& state) {
    // The toast's end is an SDL millisecond tick, so the current time must come from the same
    // clock.
    return hud_layout(state, SDL_GetTicks());
}

std::optional<enhance::EnhancedHudLayout> LevelSurface::hud_layout(const core::SystemsState& state,
                                                                   std::uint32_t now) {
    if (!has_vector_text()) return std::nullopt;
    enhance::EnhancedHudLayout layout = enhance::compute_enhanced_hud_layout(text, state);
    // `active` has already checked that `shown`, `ok` and `until` are not null, which makes
    // reading `*toast.ok` and calling `message` valid here.
    if (toast.active(now)) append_save_toast(layout, text, toast.message(), *toast.ok);
    return layout;
}

}  // namespace quorlix::presentation
