// Video start-up and the one game window: SDL video with a fallback over the
// compiled-in drivers, a window sized in whole multiples of the picture (wider
// for the widescreen aspect) with the program's icon, a renderer chosen with
// fallbacks, and the test switch that goes fullscreen at a given tick.
// Main thread only.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/base/dev_switches.h"

namespace quorlix::presentation {

// The request for a window.
struct WindowSpec {
    const char* title = "Quorlix";
    int width = 320;   // 320 times the render scale
    int height = 200;  // 200 times the render scale
    bool software = false;
    bool vsync = false;
    std::string aspect = "keep";  // "keep", "4:3", "stretch" or "widescreen"
    int window_width = 0;         // forced by --window; 0 or less is none
    int window_height = 0;
    bool report_renderer = false;  // QUORLIX_FRAME_STATS: the renderer's line on stderr
};

// The window and its renderer; the game session owns both and destroys the
// renderer first.
// bundle: owns its handles
struct ScaledWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};

// What the display offers: the usable area (the desktop mode when the usable
// bounds are not known; 0 by 0 when neither is), and the usable bounds as read
// for the widescreen width (0 when that read failed).
struct DisplayArea {
    int area_width = 0;
    int area_height = 0;
    int usable_width = 0;
    int usable_height = 0;
};

struct WindowSize {
    int width = 0;
    int height = 0;
    int scale = 1;  // whole multiples of the requested picture that fit

    bool operator==(const WindowSize&) const = default;
};

// The window size for a request on a display (pure arithmetic).
WindowSize scaled_window_size(const WindowSpec& spec, const DisplayArea& display);

// The drivers to try after the default one failed: SDL's list in order
// without "dummy", "evdev" and "offscreen".
std::vector<std::string> fallback_video_drivers(std::span<const std::string> compiled);

// Starts SDL video with the given extra subsystems, trying each compiled
// driver when the default one does not start; prints the driver in use.
bool init_sdl_video(std::uint32_t flags);

// The renderer flags tried in order: as asked, then without vsync and
// acceleration, then none.
std::array<std::uint32_t, 3> renderer_attempts(bool software, bool vsync);

// The "renderer: ..." report line printed under QUORLIX_FRAME_STATS.
std::string renderer_report(const SDL_RendererInfo& info);

// The one line saying why an accelerated renderer SDL handed back is left for
// the cpu path, or empty when it is a real GPU's: a renderer without the
// accelerated flag, or an OpenGL whose renderer string (`gl_renderer`, null
// when the renderer is not OpenGL) names a software rasteriser, scales no
// faster than the cpu path and costs more.
std::string software_gpu_line(const char* renderer_name, bool accelerated, const char* gl_renderer);

// The program's icon, a 1024x1024 RGBA PNG carried in the executable.
std::span<const std::uint8_t> window_icon_png();

// The icon's pixels as decoded from `window_icon_png`, R, G, B, A per pixel;
// no pixels when decoding failed.
struct IconPixels {
    std::unique_ptr<std::uint8_t, void (*)(void*)> rgba{nullptr, nullptr};
    int width = 0;
    int height = 0;
};
IconPixels decode_window_icon();

// Decoding the icon's million pixels takes a good part of start-up, and
// nothing needs them before the window exists: in the background the decode
// runs on a thread of its own from construction while start-up goes on, and
// `pixels` waits for it; otherwise (or when no thread could be started)
// `pixels` decodes on its first call.
class WindowIconDecode {
public:
    explicit WindowIconDecode(bool background);
    const IconPixels& pixels();

private:
    std::future<IconPixels> pending_;
    std::optional<IconPixels> pixels_;
};

// Creates the window with its icon and renderer and sets the logical size
// for the aspect. Both null when no window; a null renderer when none could
// be made (the window is kept). The icon comes from `icon` when given, else
// it is decoded here. The line on a software GPU is said unless
// `told_software` is already set, and sets it.
ScaledWindow create_scaled_window(const WindowSpec& spec, WindowIconDecode* icon = nullptr,
                                  bool* told_software = nullptr);

// Sets the decoded icon as the window's icon; false (and no icon) when there
// are no pixels or the surface fails.
bool set_window_icon(SDL_Window* window, const IconPixels& icon);

// Decodes `window_icon_png` and sets it as the window's icon.
bool set_window_icon(SDL_Window* window);

// `QUORLIX_AUTO_FULLSCREEN` as a tick number: a strict whole number (leading
// blanks and a sign, trailing blanks) that fits an int, else -1.
int auto_fullscreen_tick(const char* text);

// Switches the window to desktop fullscreen when the tick equals the switch
// (`QUORLIX_AUTO_FULLSCREEN`).
void maybe_auto_fullscreen(SDL_Window* window, int tick, const OptionalText& at_switch);

}  // namespace quorlix::presentation
