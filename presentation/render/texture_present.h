// The small steps between a finished RGBA frame and the window: uploading a
// 320x200 frame (upscaled first at HD scales), showing a texture with the
// optional "sharp" output filter, the renderer's logical size for the aspect
// setting, the vsync decision of smooth presentation, draining the events of
// screens that take no input, and switching logical scaling off for a scope.
// Main thread only.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

#include "presentation/render/frame.h"
#include "presentation/render/render_services.h"

namespace quorlix::presentation {

// A renderer logical size; 0 by 0 means no logical scaling.
struct LogicalDims {
    int width = 0;
    int height = 0;

    bool operator==(const LogicalDims&) const = default;
};

// Sets the renderer's logical size to 0 by 0 (drawing and copies in output
// pixels) for its scope; leaving the scope sets the saved size back, or the
// size given to the second form.
class LogicalScalingOff {
public:
    explicit LogicalScalingOff(SDL_Renderer* renderer);
    LogicalScalingOff(SDL_Renderer* renderer, LogicalDims restore);
    ~LogicalScalingOff();
    LogicalScalingOff(const LogicalScalingOff&) = delete;
    LogicalScalingOff& operator=(const LogicalScalingOff&) = delete;

private:
    SDL_Renderer* renderer_;
    LogicalDims saved_;
};

// Puts a 320x200 frame into a streaming RGBA texture of the matching size:
// as it is below scale 2, else upscaled by `scale` with the HD profile first
// (an unknown profile throws, as `upscale_rgba` does), counted in `stats`.
void upload_native_frame(SDL_Texture* texture, const FrameBuffer& frame, int scale,
                         const std::string& hd_profile, enhance::UpscaleStats& stats);

// The sharp filter's whole prescale factor k for a texture shown at the given
// renderer scale and destination size, or 0 when the plain nearest copy is
// right: the picture is shrunk, or both factors are whole numbers already.
int sharp_prescale_factor(double scale_x, double scale_y, int dest_width, int dest_height, int texture_width,
                          int texture_height);

// Whether a copy to the whole viewport (logical units, at the renderer's
// scale) reaches every pixel of the output, its extent truncated to whole
// output pixels.
bool copy_covers(int viewport_x, int viewport_y, int viewport_w, int viewport_h, float scale_x, float scale_y,
                 int output_w, int output_h);

// Clears the render target to opaque black and, with a texture, copies it
// whole to the rectangle (the whole logical area when null), through the
// sharp filter when that is on (its target cached in `sharp`). Does not present. The clear is left out when
// an unblended texture is copied over the whole output, which it hides.
void show_texture(SharpFilterState& sharp, SDL_Renderer* renderer, SDL_Texture* texture,
                  const SDL_Rect* dest);

// The logical size for an aspect setting: "4:3" is 320s by 240s, "stretch"
// 0 by 0, anything else ("keep", "widescreen", unknown text) 320s by 200s.
LogicalDims aspect_logical_size(int scale, std::string_view aspect);

// Sets a logical size whose game pixels are `scale` output pixels, with
// integer scaling on exactly at scale 1. Integer scaling left on from a scale-1
// screen would show a larger size 1:1, cut off in a window smaller than it, so
// every logical size goes through here.
void set_logical_size(SDL_Renderer* renderer, LogicalDims dims, int scale);

// Applies `aspect_logical_size` through `set_logical_size`.
LogicalDims set_aspect_logical(SDL_Renderer* renderer, int scale, std::string_view aspect);

// Whether smooth presentation leaves vsync off: `QUORLIX_NO_VSYNC` set (even
// empty) says yes; otherwise the configuration's wish, except that under the
// "kmsdrm" driver vsync stays on. A null driver gives the configuration's wish.
bool resolve_vsync_off(const char* no_vsync_env, bool config_off, const char* driver);

// Switches present-vsync on for smooth motion unless it is not wanted (an
// unthrottled run never wants it) or `resolve_vsync_off` says off
// (`no_vsync_switch` is QUORLIX_NO_VSYNC, the wish is the session's smooth
// settings); true when SDL accepted it. The kmsdrm note is said once per
// session.
bool smooth_try_enable_vsync(RenderServices& services, SDL_Renderer* renderer, bool smooth_wanted,
                             bool no_vsync_switch);

// Empties the event queue for a screen without input of its own; Alt+Return
// (or keypad Enter) toggles desktop fullscreen. False when a quit event was
// taken; the events after it stay queued.
bool poll_screen_events(SDL_Window* window);

}  // namespace quorlix::presentation
