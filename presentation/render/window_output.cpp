/*
 * Writes each picture into the window's surface and works out which rectangles the window has to
 * be sent. A frame goes through `show` or `show_rgba`, which ask `target_for` whether the path
 * applies; the text overlay is then blended outside this class, and `present` sends what gathered
 * in `written_` and `restored_`. Partial writing rests on the surface still holding the last
 * picture, so `whole_`, the remembered surface, texture and plan, and the present count can each
 * force a full rewrite. With `verify` on, `check_sent` replays what was sent into a mirror.
 */
#include "presentation/render/window_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "presentation/render/dirty_rects.h"
#include "presentation/render/present_output.h"

namespace quorlix::presentation {

namespace {

// `x1` and `y1` are exclusive: {10, 5, 30, 15} becomes 20 by 10 pixels at (10, 5).
SDL_Rect to_sdl(const DirtyRect& r) {
    return SDL_Rect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
}

// The window's content is lost or no longer the surface's.
bool loses_content(Uint8 event) {
    switch (event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            return true;
        default:
            return false;
    }
}

}  // namespace

WindowOutput::WindowOutput(PresentOutput& presents, SDL_Window* window, SDL_Renderer* renderer)
    : presents_(presents), window_(window), renderer_(renderer) {
    // Without a window no watch is registered, and `target_for` refuses every picture.
    if (window_ == nullptr) return;
    window_id_ = SDL_GetWindowID(window_);
    // SDL keeps `this` as the watch's data, so the object has to stay at one address until the
    // destructor removes the watch.
    SDL_AddEventWatch(&WindowOutput::watch, this);
}

WindowOutput::~WindowOutput() {
    // Removal has to name the same callback and pointer as the registration; a watch left behind
    // would be called with a destroyed object.
    if (window_ != nullptr) SDL_DelEventWatch(&WindowOutput::watch, this);
    if (verify && verified_ > 0) {
        std::fprintf(stderr, "window-verify: presents=%lu stale=%lu\n", static_cast<unsigned long>(verified_),
                     static_cast<unsigned long>(stale_));
    }
}

// SDL calls this as an event is added to its queue, so the mark does not depend on which loop
// handles window events. It only sets `whole_`; the next picture does the work. SDL ignores the
// result of a watch.
int WindowOutput::watch(void* self, SDL_Event* event) {
    auto* output = static_cast<WindowOutput*>(self);
    if (event->type == SDL_WINDOWEVENT && event->window.windowID == output->window_id_ &&
        loses_content(event->window.event)) {
        output->whole_ = true;
    }
    return 0;
}

void WindowOutput::set_refresh_wait(bool on) {
    int refresh_hz = 0;
    SDL_DisplayMode mode{};
    // A failed index query (negative) falls back to display 0. If the mode cannot be read either,
    // `interval_for` gets a rate of 0.
    const int display = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0) refresh_hz = mode.refresh_rate;
    refresh_ = RefreshTimeline(on ? RefreshTimeline::interval_for(refresh_hz) : 0);
}

void WindowOutput::add(const DirtyRect& rect) {
    if (!rect.empty()) written_.push_back(rect);
}

std::optional<RendererCopy> renderer_copy(SDL_Renderer* renderer, SDL_Texture* shown) {
    int out_w = 0;
    int out_h = 0;
    int tex_w = 0;
    int tex_h = 0;
    Uint32 format = 0;
    if (SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0 ||
        SDL_QueryTexture(shown, &format, nullptr, &tex_w, &tex_h) != 0)
        return std::nullopt;
    // Both formats take four bytes a pixel, which the stretching by `std::uint32_t` relies on.
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) return std::nullopt;
    int logical_w = 0;
    int logical_h = 0;
    SDL_RenderGetLogicalSize(renderer, &logical_w, &logical_h);
    const StretchPlan plan = plan_stretch(tex_w, tex_h, out_w, out_h, logical_w, logical_h,
                                          SDL_RenderGetIntegerScale(renderer) == SDL_TRUE);
    float scale_x = 0.0F;
    float scale_y = 0.0F;
    SDL_RenderGetScale(renderer, &scale_x, &scale_y);
    // Only where the renderer lays the copy out as the plan does.
    if (!plan.valid || scale_x != plan.scale || scale_y != plan.scale) return std::nullopt;
    return RendererCopy{plan, format};
}

SDL_Surface* WindowOutput::target_for(SDL_Texture* shown, StretchPlan& plan, Uint32& format) {
    if (window_ == nullptr || renderer_ == nullptr || shown == nullptr) return nullptr;
    // SDL owns this surface and replaces it when the window changes size, so it is asked for again
    // with each picture and not freed here.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return nullptr;
    const std::optional<RendererCopy> copy = renderer_copy(renderer_, shown);
    // The texture's pixels go into the surface as they are.
    if (!copy || copy->format != surface->format->format || copy->plan.out_w != surface->w ||
        copy->plan.out_h != surface->h)
        return nullptr;
    plan = copy->plan;
    format = copy->format;
    return surface;
}

bool WindowOutput::show_rgba(SDL_Texture* shown, RgbaRows picture, RgbaRows patch, int patch_end,
                             std::vector<DirtyRect>& blended) {
    // Cleared first, so that an early return leaves `holds_frame` false.
    frame_ = false;
    StretchPlan plan;
    Uint32 format = 0;
    SDL_Surface* surface = target_for(shown, plan, format);
    if (surface == nullptr || picture.pixels == nullptr) return false;
    // Draws still queued in the renderer would otherwise land later, on top of this picture.
    SDL_RenderFlush(renderer_);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    auto* out = static_cast<std::uint32_t*>(surface->pixels);
    const int out_pitch = surface->pitch / 4;
    picture.packed = patch.packed = format != SDL_PIXELFORMAT_ABGR8888;
    fill_outside(plan, out, out_pitch, SDL_MapRGBA(surface->format, 0, 0, 0, 255));
    stretch_rgba_rect(plan, picture, out, out_pitch, {0, 0, plan.src_w, plan.src_h});
    // The patch goes second because it overwrites rows the picture has just filled; row
    // `patch_end` itself is not included.
    if (patch.pixels != nullptr)
        stretch_rgba_rect(plan, patch, out, out_pitch, {0, patch.first_row, plan.src_w, patch_end});
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // Every pixel was rewritten, so rectangles still pending are covered by the whole send and the
    // overlay's old places are already clean.
    written_.clear();
    restored_.clear();
    blended.clear();
    send_whole_ = true;
    surface_ = surface;
    shows_ = nullptr;
    plan_ = plan;
    whole_ = false;
    frame_ = true;
    return true;
}

bool WindowOutput::show(SDL_Texture* shown, std::span<const DirtyRect> unshown, bool unshown_whole,
                        std::vector<DirtyRect>& blended) {
    frame_ = false;
    StretchPlan plan;
    Uint32 format = 0;
    SDL_Surface* surface = target_for(shown, plan, format);
    if (surface == nullptr) return false;
    const int tex_w = plan.src_w;
    const int tex_h = plan.src_h;
    // Partial writing needs the surface to hold this texture's last picture in the same layout. A
    // present count other than the one remembered means somebody else presented in between and may
    // have drawn over it.
    const bool whole = whole_ || unshown_whole || surface != surface_ || shown != shows_ ||
                       !(plan == plan_) || presents_.presents() != presents_seen_;

    // Draws still queued in the renderer land before these writes.
    SDL_RenderFlush(renderer_);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    void* in_pixels = nullptr;
    int in_pitch = 0;
    // On failure the surface lock is given back, while `whole_` and `blended` stay as they were,
    // so a later attempt still knows what to repair.
    if (SDL_LockTexture(shown, nullptr, &in_pixels, &in_pitch) != 0) {
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        return false;
    }
    auto* out = static_cast<std::uint32_t*>(surface->pixels);
    // SDL's pitch counts bytes, the stretch steps in 32-bit pixels.
    const int out_pitch = surface->pitch / 4;
    const auto* in = static_cast<const std::uint32_t*>(in_pixels);
    const Uint32 black = SDL_MapRGBA(surface->format, 0, 0, 0, 255);
    if (whole) {
        fill_outside(plan, out, out_pitch, black);
        stretch_rect(plan, in, in_pitch / 4, out, out_pitch, {0, 0, tex_w, tex_h});
        written_.clear();
        restored_.clear();
        send_whole_ = true;
    } else {
        for (const DirtyRect& r : disjoint_cover(unshown)) {
            stretch_rect(plan, in, in_pitch / 4, out, out_pitch, r);
            // Kept in output coordinates, and gathered over several calls if `show` runs more than
            // once before `present`.
            add(stretch_cover(plan, r));
        }
        // What the overlay was blended over becomes clean again.
        for (const DirtyRect& r : blended) stretch_area(plan, in, in_pitch / 4, out, out_pitch, r, black);
        // `present` compares these with the last overlay to tell whether exactly its places were
        // cleaned.
        add_rects(restored_, blended);
    }
    blended.clear();
    SDL_UnlockTexture(shown);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    surface_ = surface;
    shows_ = shown;
    plan_ = plan;
    whole_ = false;
    frame_ = true;
    return true;
}

void WindowOutput::present(std::span<const DirtyRect> overlay, bool overlay_changed) {
    frame_ = false;
    const std::vector<DirtyRect> blended(overlay.begin(), overlay.end());
    // The overlay blended again as it was over what it was cleaned from
    // leaves those pixels as the window holds them.
    const bool overlay_same = !overlay_changed && blended == overlay_ && restored_ == overlay_;
    std::vector<SDL_Rect> rects;
    if (!send_whole_) {
        int width = 0;
        int height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        rects.reserve(written_.size() + restored_.size() + blended.size());
        for (const DirtyRect& r : written_) rects.push_back(to_sdl(r));
        // An unchanged overlay at {10, 10, 50, 20} adds nothing here. Moved to {10, 30, 50, 40},
        // it has both places sent: the old one to erase it, the new one to show it.
        if (!overlay_same) {
            std::vector<DirtyRect> changed = restored_;
            add_rects(changed, blended);
            for (const DirtyRect& c : changed) {
                // Overlay rectangles may reach past the output; the clip keeps the part inside,
                // and one wholly outside comes out empty and is dropped.
                const DirtyRect r{std::max(c.x0, 0), std::max(c.y0, 0), std::min(c.x1, width),
                                  std::min(c.y1, height)};
                if (!r.empty()) rects.push_back(to_sdl(r));
            }
        }
    }
    presents_.present_window_rects(renderer_, window_, rects, send_whole_, refresh_);
    // Copied before the reset below, because `check_sent` and the accessors describe the present
    // just made.
    sent_whole_ = send_whole_;
    sent_ = std::move(rects);
    if (verify) check_sent();
    // Read after presenting, so that the next `show` does not take this output's own present for a
    // foreign one.
    presents_seen_ = presents_.presents();
    overlay_ = blended;
    written_.clear();
    restored_.clear();
    send_whole_ = false;
}

void WindowOutput::check_sent() {
    // The check reads pixels without locking, so a surface that needs a lock is left out.
    if (surface_ == nullptr || SDL_MUSTLOCK(surface_)) return;
    const int w = surface_->w;
    const int h = surface_->h;
    const std::size_t row_bytes = static_cast<std::size_t>(w) * 4U;
    const auto row = [this](int y) {
        return static_cast<const std::uint8_t*>(surface_->pixels) +
               static_cast<std::ptrdiff_t>(y) * surface_->pitch;
    };
    // The mirror holds w * h pixels without padding, so a differing size means there is no earlier
    // picture of this size to build on.
    if (sent_whole_ || mirror_.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        mirror_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        if (!sent_whole_) {
            ++verified_;  // the first present of a new surface must send it all
            ++stale_;
            return;
        }
        // Copied row by row, since the surface's pitch may be larger than `row_bytes`.
        for (int y = 0; y < h; ++y) std::memcpy(&mirror_[static_cast<std::size_t>(y) * w], row(y), row_bytes);
    }
    for (const SDL_Rect& r : sent_) {
        for (int y = r.y; y < r.y + r.h; ++y) {
            std::memcpy(&mirror_[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(r.x)],
                        row(y) + r.x * 4, static_cast<std::size_t>(r.w) * 4U);
        }
    }
    ++verified_;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* held = &mirror_[static_cast<std::size_t>(y) * w];
        if (std::memcmp(held, row(y), row_bytes) == 0) continue;
        const std::uint32_t* now = reinterpret_cast<const std::uint32_t*>(row(y));
        // `memcmp` found a difference in this row, so the search ends before `w`.
        int x = 0;
        while (held[x] == now[x]) ++x;
        // `stale_` counts presents, not pixels, as the return below stops at the first differing
        // row. Five are printed at most. A missed pixel stays wrong in the mirror until its place
        // is sent, so later presents can count it again.
        if (++stale_ <= 5) {
            std::fprintf(stderr, "window-verify: present %lu left a stale pixel at x=%d y=%d\n",
                         static_cast<unsigned long>(verified_), x, y);
        }
        return;
    }
}

}  // namespace quorlix::presentation
