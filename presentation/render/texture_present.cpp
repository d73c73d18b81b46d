/*
 * Takes a finished frame or texture to the renderer's output and handles the settings around that
 * step. A texture is shown in two stages: the old output is cleared, or only the edges the copy
 * will miss, then the texture is copied directly or through an enlarged intermediate target. The
 * logical size set on the renderer decides where a copy without a destination lands, so it has to
 * be in place before showing. The target is kept between calls and rebuilt when the renderer or
 * the wanted size changes. Presenting is left to the caller.
 */
#include "presentation/render/texture_present.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "enhance/upscale.h"
#include "presentation/base/failure.h"

namespace quorlix::presentation {

namespace {

bool whole(double factor) {
    return std::fabs(factor - std::round(factor)) <= 0.001;
}

void plain_copy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* dest) {
    SDL_RenderCopy(renderer, texture, nullptr, dest);
}

// Leaves the cached renderer pointer alone; the null target is what makes the next sharp copy
// build a new one.
void drop_cached_target(SharpFilterState& sharp) {
    if (sharp.target != nullptr) SDL_DestroyTexture(sharp.target);
    sharp.target = nullptr;
    sharp.width = 0;
    sharp.height = 0;
}

// Scales the texture up by whole pixels into a cached target first, so the
// linear filter of the final copy only spreads the remaining fractional step
// over the block edges and every source pixel keeps the same size on screen.
void sharp_copy(SharpFilterState& sharp, SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* dest) {
    int tex_w = 0;
    int tex_h = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tex_w, &tex_h) != 0 || tex_w <= 0 || tex_h <= 0) {
        plain_copy(renderer, texture, dest);
        return;
    }
    float scale_x = 1.0F;
    float scale_y = 1.0F;
    SDL_RenderGetScale(renderer, &scale_x, &scale_y);
    int dest_w = 0;
    int dest_h = 0;
    if (dest != nullptr) {
        dest_w = dest->w;
        dest_h = dest->h;
    } else {
        // Without a destination the copy fills the logical area. A size of 0 by 0 means logical
        // scaling is off, and the viewport then gives the extent.
        SDL_RenderGetLogicalSize(renderer, &dest_w, &dest_h);
        if (dest_w == 0 || dest_h == 0) {
            SDL_Rect viewport{};
            SDL_RenderGetViewport(renderer, &viewport);
            dest_w = viewport.w;
            dest_h = viewport.h;
        }
    }
    const int k = sharp_prescale_factor(scale_x, scale_y, dest_w, dest_h, tex_w, tex_h);
    if (k == 0 || SDL_RenderTargetSupported(renderer) == SDL_FALSE) {
        plain_copy(renderer, texture, dest);
        return;
    }
    // A 320x200 texture shown at 1440x900 has factors of 4.5, so k is 4 and the target is
    // 1280x800; the final copy then enlarges by only 1.125.
    const int want_w = k * tex_w;
    const int want_h = k * tex_h;
    if (sharp.renderer != renderer || sharp.target == nullptr || sharp.width != want_w ||
        sharp.height != want_h) {
        // A target cached for another renderer is left alone: that renderer
        // may be gone, and its owner releases the target.
        if (sharp.renderer == renderer) drop_cached_target(sharp);
        SDL_Texture* target =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, want_w, want_h);
        if (target == nullptr) {
            // The old target was destroyed just above, so the state is emptied. This frame falls
            // back to the plain copy and the next call tries to create the target again.
            if (sharp.renderer == renderer) sharp.renderer = nullptr;
            plain_copy(renderer, texture, dest);
            return;
        }
        // The scale mode belongs to the texture being read, so linear filtering applies to the
        // final copy out of the target. The enlarging copy into it follows the source texture's
        // own mode.
        SDL_SetTextureScaleMode(target, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
        sharp.renderer = renderer;
        sharp.target = target;
        sharp.width = want_w;
        sharp.height = want_h;
    }
    if (SDL_SetRenderTarget(renderer, sharp.target) != 0) {
        plain_copy(renderer, texture, dest);
        return;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    // The window has to be the render target again before the last copy; otherwise the target
    // would be copied onto itself and nothing would reach the screen.
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_RenderCopy(renderer, sharp.target, nullptr, dest);
}

// An opaque texture copied over the whole output leaves nothing of what was
// there: clearing all of it first would only cost a pass over every pixel.
// The copy's extent is taken as the software renderer rounds it (truncated
// to whole output pixels); what it leaves at the right and bottom edges is
// cleared. Returns false when the whole clear is needed.
bool clear_outside_copy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* dest) {
    if (texture == nullptr || dest != nullptr) return false;
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    // A blended texture lets the old contents show through, so only an unblended one can stand in
    // for the clear. A failed query counts as blended.
    if (SDL_GetTextureBlendMode(texture, &mode) != 0 || mode != SDL_BLENDMODE_NONE) return false;
    int out_w = 0;
    int out_h = 0;
    if (SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0) return false;
    SDL_Rect viewport{};
    SDL_RenderGetViewport(renderer, &viewport);
    float sx = 1.0F;
    float sy = 1.0F;
    SDL_RenderGetScale(renderer, &sx, &sy);
    // A viewport away from the origin, as with letterboxing, leaves strips at the left or top that
    // the two fills below do not reach.
    if (viewport.x != 0 || viewport.y != 0 || out_w <= 0 || out_h <= 0) return false;
    if (copy_covers(viewport.x, viewport.y, viewport.w, viewport.h, sx, sy, out_w, out_h)) return true;
    const auto w = static_cast<int>(static_cast<float>(viewport.w) * sx);
    const auto h = static_cast<int>(static_cast<float>(viewport.h) * sy);
    // More than a sliver left uncovered: a clear is as cheap.
    if (w < out_w - 2 || h < out_h - 2) return false;
    // The fills are in output pixels, so logical scaling must be off. The scope ends on return,
    // which puts the logical size back before the caller copies the texture. With w at 1919 on an
    // output 1920 wide, the right fill is the single column at x = 1919.
    const LogicalScalingOff whole(renderer);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    const SDL_Rect right{w, 0, out_w - w, out_h};
    const SDL_Rect bottom{0, h, out_w, out_h - h};
    if (right.w > 0) SDL_RenderFillRect(renderer, &right);
    if (bottom.h > 0) SDL_RenderFillRect(renderer, &bottom);
    return true;
}

}  // namespace

bool copy_covers(int viewport_x, int viewport_y, int viewport_w, int viewport_h, float scale_x, float scale_y,
                 int output_w, int output_h) {
    if (viewport_x != 0 || viewport_y != 0 || output_w <= 0 || output_h <= 0) return false;
    // Truncation makes this strict: a viewport 320 wide at scale 4.27 spans 1366.4 pixels, counts
    // as 1366 and does not cover an output 1367 wide.
    const auto w = static_cast<int>(static_cast<float>(viewport_w) * scale_x);
    const auto h = static_cast<int>(static_cast<float>(viewport_h) * scale_y);
    return w >= output_w && h >= output_h;
}

LogicalScalingOff::LogicalScalingOff(SDL_Renderer* renderer) : renderer_(renderer) {
    if (renderer_ == nullptr) return;
    // The size must be read before it is reset, or the destructor would have only 0 by 0 to
    // restore.
    SDL_RenderGetLogicalSize(renderer_, &saved_.width, &saved_.height);
    SDL_RenderSetLogicalSize(renderer_, 0, 0);
}

LogicalScalingOff::LogicalScalingOff(SDL_Renderer* renderer, LogicalDims restore)
    : renderer_(renderer), saved_(restore) {
    if (renderer_ != nullptr) SDL_RenderSetLogicalSize(renderer_, 0, 0);
}

// A saved size with either side at zero is restored as no logical scaling. A null renderer makes
// both ends of the scope do nothing.
LogicalScalingOff::~LogicalScalingOff() {
    if (renderer_ == nullptr) return;
    if (saved_.width > 0 && saved_.height > 0) {
        SDL_RenderSetLogicalSize(renderer_, saved_.width, saved_.height);
    } else {
        SDL_RenderSetLogicalSize(renderer_, 0, 0);
    }
}

// The last argument of each update is the row pitch: 320 pixels of 4 bytes make 1280, and scale 3
// gives 3840. The null rectangle updates the whole texture, so its size must match the scale, or
// SDL reads a different number of rows than the buffer holds.
void upload_native_frame(SDL_Texture* texture, const FrameBuffer& frame, int scale,
                         const std::string& hd_profile, enhance::UpscaleStats& stats) {
    if (scale < 2) {
        SDL_UpdateTexture(texture, nullptr, frame.pixels.data(), 1280);
        return;
    }
    const enhance::Rgba big = enhance::upscale_rgba(frame.pixels, 320, 200, scale, hd_profile, stats);
    SDL_UpdateTexture(texture, nullptr, big.data(), scale * 1280);
}

int sharp_prescale_factor(double scale_x, double scale_y, int dest_width, int dest_height, int texture_width,
                          int texture_height) {
    if (texture_width <= 0 || texture_height <= 0) return 0;
    const double fx = scale_x * dest_width / texture_width;
    const double fy = scale_y * dest_height / texture_height;
    // The smaller factor keeps the enlarged picture from exceeding the shown size on either axis.
    // For a 320x200 texture, 960x720 gives 3 and 3.6, hence 3; 960x600 gives 3 and 3, hence 0. An
    // empty destination gives 0 as well.
    const double smaller = std::fmin(fx, fy);
    if (smaller < 1.0) return 0;
    if (whole(fx) && whole(fy)) return 0;
    return static_cast<int>(std::floor(smaller));
}

void show_texture(SharpFilterState& sharp, SDL_Renderer* renderer, SDL_Texture* texture,
                  const SDL_Rect* dest) {
    if (renderer == nullptr) return;
    // A null texture always takes the full clear, so showing nothing leaves a black output. The
    // edge fills happen before the copy, while the old picture is still there.
    if (!clear_outside_copy(renderer, texture, dest)) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    if (texture == nullptr) return;
    if (sharp.enabled) {
        sharp_copy(sharp, renderer, texture, dest);
    } else {
        plain_copy(renderer, texture, dest);
    }
}

LogicalDims aspect_logical_size(int scale, std::string_view aspect) {
    // At scale 4 this is 1280x960: 200 rows spread over 960 lines, each 4.8 lines tall against 4
    // pixels of width.
    if (aspect == "4:3") return {320 * scale, 240 * scale};
    if (aspect == "stretch") return {0, 0};
    return {320 * scale, 200 * scale};
}

void set_logical_size(SDL_Renderer* renderer, LogicalDims dims, int scale) {
    if (renderer == nullptr) return;
    SDL_RenderSetLogicalSize(renderer, dims.width, dims.height);
    SDL_RenderSetIntegerScale(renderer, scale == 1 ? SDL_TRUE : SDL_FALSE);
}

LogicalDims set_aspect_logical(SDL_Renderer* renderer, int scale, std::string_view aspect) {
    const LogicalDims dims = aspect_logical_size(scale, aspect);
    set_logical_size(renderer, dims, scale);
    return dims;
}

bool resolve_vsync_off(const char* no_vsync_env, bool config_off, const char* driver) {
    if (no_vsync_env != nullptr) return true;
    if (driver == nullptr || !config_off) return config_off;
    // That driver would need asynchronous page flips, which it rejects.
    return std::strcmp(driver, "kmsdrm") != 0;
}

bool smooth_try_enable_vsync(RenderServices& services, SDL_Renderer* renderer, bool smooth_wanted,
                             bool no_vsync_switch) {
    if (renderer == nullptr || !smooth_wanted) return false;
    // Only whether the pointer is null matters to the decision, so any text can stand for a set
    // switch.
    const char* env = no_vsync_switch ? "" : nullptr;
    const bool config_off = services.smooth.vsync_off;
    if (resolve_vsync_off(env, config_off, SDL_GetCurrentVideoDriver())) return false;
    // With the configuration asking for vsync off, this point is reached only under kmsdrm; the
    // other drivers, and a missing driver name, have returned already.
    if (env == nullptr && config_off && !services.told.vsync_kept) {
        services.told.vsync_kept = true;
        report_failure(
            "smooth: smooth_vsync=off ignored under kmsdrm (it would mean async page flips, which this "
            "driver "
            "rejects); vsync on\n");
    }
    return SDL_RenderSetVSync(renderer, 1) == 0;
}

bool poll_screen_events(SDL_Window* window) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) return false;
        // Without a window the loop still drains the queue, but only a quit event has an effect.
        if (window == nullptr || event.type != SDL_KEYDOWN) continue;
        const SDL_Keycode key = event.key.keysym.sym;
        if ((key != SDLK_RETURN && key != SDLK_KP_ENTER) || (event.key.keysym.mod & KMOD_ALT) == 0) continue;
        const Uint32 flags = SDL_GetWindowFlags(window);
        // The desktop fullscreen flag consists of several bits and shares one with plain
        // fullscreen, so all of them are compared.
        const bool fullscreen = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    return true;
}

}  // namespace quorlix::presentation
