/*
 * Starts SDL video and builds the game's window, icon and renderer, stepping down to simpler
 * choices when one fails. `create_scaled_window` runs `create_window_with`, which measures the
 * display, sizes the window, sets the icon and tries the renderer flags in turn. It then inspects
 * the renderer it got, and if `software_gpu_line` finds that it only imitates a GPU, it destroys
 * both handles and builds them again for software drawing. One `WindowIconDecode` serves both
 * rounds. The sizing, driver list and flag choices take their inputs as arguments and do not call
 * SDL, so they can be checked without a display.
 */
#include "presentation/render/window.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "prepare/shown_text.h"
#include "presentation/base/failure.h"
#include "presentation/render/env_int.h"
#include "presentation/render/texture_present.h"

namespace quorlix::presentation {

namespace {

// Only display 0 is asked. The desktop mode stands in for the area alone: when the usable bounds
// cannot be read, the usable size stays 0 and `scaled_window_size` gives a widescreen window no
// extra width.
DisplayArea read_display_area() {
    DisplayArea display;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        display.area_width = usable.w;
        display.area_height = usable.h;
    } else {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            display.area_width = mode.w;
            display.area_height = mode.h;
        }
    }
    // Read again for the widescreen width, as its own query.
    SDL_Rect again{};
    if (SDL_GetDisplayUsableBounds(0, &again) == 0) {
        display.usable_width = again.w;
        display.usable_height = again.h;
    }
    return display;
}

}  // namespace

// For a 320 by 200 picture on a usable area of 1920 by 1040, the scale is the smaller of 6 and 5,
// giving 1600 by 1000. With the widescreen aspect the width becomes 1000 times 1920/1040, rounded
// to 1846.
WindowSize scaled_window_size(const WindowSpec& spec, const DisplayArea& display) {
    WindowSize size;
    if (display.area_width > 0 && display.area_height > 0 && spec.width > 0 && spec.height > 0) {
        size.scale = std::min(display.area_width / spec.width, display.area_height / spec.height);
        // Less than two pictures: the window is the picture, even when that
        // is larger than the area.
        if (size.scale < 2) size.scale = 1;
    }
    // A forced height or width replaces only its own side and leaves `scale` alone. A forced
    // height still feeds the widescreen width below.
    size.height = spec.window_height > 0 ? spec.window_height : spec.height * size.scale;
    if (spec.window_width > 0) {
        size.width = spec.window_width;
        return size;
    }
    const int base = spec.width * size.scale;
    size.width = base;
    if (spec.aspect != "widescreen") return size;
    const double display_aspect =
        display.usable_height > 0 ? static_cast<double>(display.usable_width) / display.usable_height : 0.0;
    int wide = base;
    if (display_aspect > 0.0 && size.height > 0) {
        // The aspect is capped at 2.8, so a very wide display does not stretch the window without
        // limit; adding 0.5 rounds to the nearest pixel. The result never drops below the plain
        // picture's width, which a small forced height could otherwise cause.
        wide = static_cast<int>(size.height * std::min(2.8, display_aspect) + 0.5);
        if (wide < base) wide = base;
    }
    // Cut to the usable width, but again not below `base`, even if the picture is then wider than
    // the display.
    if (display.usable_width > 0 && wide > display.usable_width) {
        size.width = std::max(base, display.usable_width);
    } else {
        size.width = wide;
    }
    return size;
}

std::vector<std::string> fallback_video_drivers(std::span<const std::string> compiled) {
    std::vector<std::string> drivers;
    for (const std::string& name : compiled) {
        // The dummy and offscreen drivers can start without showing anything, so the search would
        // stop at them with no visible window.
        if (name == "dummy" || name == "evdev" || name == "offscreen") continue;
        drivers.push_back(name);
    }
    return drivers;
}

bool init_sdl_video(std::uint32_t flags) {
    const Uint32 all = flags | SDL_INIT_VIDEO;
    if (SDL_InitSubSystem(all) != 0) {
        // Copied at once, because later SDL calls replace the error text. It is also the error
        // reported if every driver fails, since the first one says most about the default choice.
        const std::string first_error = SDL_GetError();
        const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        report_failure("video: driver %s did not start (%s); trying each\n",
                       asked != nullptr ? prepare::shown_value(asked).c_str() : "(default)",
                       prepare::shown_text(first_error).c_str());
        std::vector<std::string> compiled;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            if (const char* name = SDL_GetVideoDriver(i)) compiled.emplace_back(name);
        }
        bool started = false;
        for (const std::string& name : fallback_video_drivers(compiled)) {
            // SDL reads this variable when video starts, so it has to be set before each try. It
            // stays set to the driver that worked.
            SDL_setenv("SDL_VIDEODRIVER", name.c_str(), 1);
            if (SDL_InitSubSystem(all) == 0) {
                started = true;
                break;
            }
        }
        if (!started) {
            report_failure("video: no driver started: %s\n", prepare::shown_text(first_error).c_str());
            return false;
        }
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    std::printf("video: driver %s\n", driver != nullptr ? driver : "?");
    return true;
}

// Asking for acceleration with vsync gives accelerated plus vsync, then 0, then 0; software with
// vsync gives software plus vsync, software, 0. Flags of 0 leave the choice to SDL. Repeated
// entries only mean a repeated try.
std::array<std::uint32_t, 3> renderer_attempts(bool software, bool vsync) {
    constexpr auto kSoftware = static_cast<std::uint32_t>(SDL_RENDERER_SOFTWARE);
    constexpr auto kAccelerated = static_cast<std::uint32_t>(SDL_RENDERER_ACCELERATED);
    constexpr auto kVsync = static_cast<std::uint32_t>(SDL_RENDERER_PRESENTVSYNC);
    const std::uint32_t first = (software ? kSoftware : kAccelerated) | (vsync ? kVsync : 0U);
    const std::uint32_t second = software ? kSoftware : 0U;
    return {first, second, 0U};
}

std::string renderer_report(const SDL_RendererInfo& info) {
    bool native = false;
    // SDL's format table has 16 entries, so the count is held to that.
    for (Uint32 i = 0; i < info.num_texture_formats && i < 16; ++i) {
        if (info.texture_formats[i] == SDL_PIXELFORMAT_ABGR8888) native = true;
    }
    char line[256];
    std::snprintf(line, sizeof line, "renderer: %s accel=%d vsync=%d max_tex=%dx%d rgba32_native=%s\n",
                  info.name != nullptr ? info.name : "?",
                  (info.flags & SDL_RENDERER_ACCELERATED) != 0 ? 1 : 0,
                  (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 ? 1 : 0, info.max_texture_width,
                  info.max_texture_height, native ? "yes" : "NO (SDL converts every upload)");
    return line;
}

IconPixels decode_window_icon() {
    const std::span<const std::uint8_t> png = window_icon_png();
    IconPixels icon;
    int channels = 0;
    // The 4 asks for RGBA whatever the PNG holds; `channels` only receives the file's own count.
    // The pixels carry `stbi_image_free` as their deleter because stb allocated them.
    icon.rgba = {stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &icon.width, &icon.height,
                                       &channels, 4),
                 stbi_image_free};
    if (icon.rgba == nullptr) icon.width = icon.height = 0;
    return icon;
}

WindowIconDecode::WindowIconDecode(bool background) {
    if (!background) return;
    try {
        // A future from `std::async` with this launch policy waits in its destructor, so
        // destroying the object early still waits for the decode to end.
        pending_ = std::async(std::launch::async, decode_window_icon);
    } catch (const std::system_error&) {
        // No thread: `pixels` decodes on the spot.
    }
}

const IconPixels& WindowIconDecode::pixels() {
    // A future's result can be taken only once, so it is kept in `pixels_` and later calls return
    // that. A failed decode is kept too and not tried again.
    if (!pixels_) pixels_ = pending_.valid() ? pending_.get() : decode_window_icon();
    return *pixels_;
}

bool set_window_icon(SDL_Window* window, const IconPixels& icon) {
    if (window == nullptr || icon.rgba == nullptr) return false;
    // The surface borrows the icon's pixels and does not own them. SDL copies the surface when
    // setting the icon, so it can be freed right after, while `icon` keeps its memory.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgba.get(), icon.width, icon.height, 32,
                                                              4 * icon.width, SDL_PIXELFORMAT_ABGR8888);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    return surface != nullptr;
}

bool set_window_icon(SDL_Window* window) {
    // Checked before the other overload would do so, to spare decoding the icon for nothing.
    if (window == nullptr) return false;
    return set_window_icon(window, decode_window_icon());
}

namespace {

// Only `text` is lowered, so `word` must be given in lower case: "LLVMpipe" matches "llvmpipe" but
// not the other way round. An empty word is found in any text.
bool contains_folded(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        bool same = true;
        for (std::size_t j = 0; j < word.size() && same; ++j) {
            // The cast is needed because `tolower` is undefined for negative values, which bytes
            // above 127 can be as plain char.
            same = std::tolower(static_cast<unsigned char>(text[i + j])) == word[j];
        }
        if (same) return true;
    }
    return false;
}

// The OpenGL renderer string of the renderer just made (its context is
// current), or null when the renderer is not OpenGL.
const char* gl_renderer_string(const SDL_RendererInfo& info) {
    // Comparing the first six letters also takes in SDL's "opengles" and "opengles2" renderers.
    if (info.name == nullptr || std::string_view(info.name).substr(0, 6) != "opengl") return nullptr;
    using GetString = const unsigned char* (*)(unsigned int);
    auto* get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get == nullptr) return nullptr;
    constexpr unsigned int kGlRenderer = 0x1F01;
    return reinterpret_cast<const char*>(get(kGlRenderer));
}

ScaledWindow create_window_with(const WindowSpec& spec, WindowIconDecode& icon);

}  // namespace

// An empty result means the renderer is kept. The missing accelerated flag is tested first, so a
// null `gl_renderer` matters only for accelerated renderers, and those are then accepted.
std::string software_gpu_line(const char* renderer_name, bool accelerated, const char* gl_renderer) {
    const char* name = renderer_name != nullptr ? renderer_name : "?";
    char line[320];
    if (!accelerated) {
        std::snprintf(line, sizeof line, "display: renderer %s is not accelerated — cpu scaling\n", name);
        return line;
    }
    if (gl_renderer == nullptr) return {};
    for (const std::string_view word : {"llvmpipe", "softpipe", "swiftshader"}) {
        if (contains_folded(gl_renderer, word)) {
            // The driver's string is cut to 200 bytes so that the rest of the sentence still fits
            // in `line`.
            std::snprintf(line, sizeof line,
                          "display: OpenGL \"%.200s\" is a software rasteriser — cpu scaling\n",
                          prepare::shown_text(gl_renderer).c_str());
            return line;
        }
    }
    return {};
}

ScaledWindow create_scaled_window(const WindowSpec& spec, WindowIconDecode* icon, bool* told_software) {
    // Decoded once, also when the window is made a second time below.
    std::optional<WindowIconDecode> own;
    // Without a caller's decoder a local one is made with no thread; it decodes when the first
    // window asks for its pixels.
    WindowIconDecode& decode = icon != nullptr ? *icon : own.emplace(false);
    ScaledWindow out = create_window_with(spec, decode);
    // Nothing to judge when software was asked for or no renderer exists. Failing to read the
    // renderer's details below also keeps the window as it is.
    if (spec.software || out.renderer == nullptr) return out;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(out.renderer, &info) != 0) return out;
    const std::string line =
        software_gpu_line(info.name, (info.flags & SDL_RENDERER_ACCELERATED) != 0, gl_renderer_string(info));
    if (line.empty()) return out;
    // Said once: a display rebuild makes the window again and finds the same.
    if (told_software == nullptr || !*told_software) report_failure("%s", line.c_str());
    if (told_software != nullptr) *told_software = true;
    // A fresh window: the software renderer draws into the window's own
    // framebuffer, which must not be one of OpenGL's.
    SDL_DestroyRenderer(out.renderer);
    SDL_DestroyWindow(out.window);
    // Setting `software` on the copy changes both the framebuffer hint and the first renderer
    // flags. The second result is returned without another check, so this cannot loop.
    WindowSpec cpu = spec;
    cpu.software = true;
    return create_window_with(cpu, decode);
}

namespace {

ScaledWindow create_window_with(const WindowSpec& spec, WindowIconDecode& icon) {
    // SDL takes "0" as nearest-pixel scaling and applies the hint to textures as they are created,
    // so it is set before there are any.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    const WindowSize size = scaled_window_size(spec, read_display_area());
    SDL_SetHint(SDL_HINT_APP_NAME, "Quorlix");
    // Software presenting writes the window's own framebuffer; without this
    // SDL may put that framebuffer on an OpenGL texture of its own.
    if (spec.software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    ScaledWindow out;
    out.window =
        SDL_CreateWindow(spec.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                         SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (out.window == nullptr) return out;
    // If the icon is still being decoded in the background, start-up waits here.
    set_window_icon(out.window, icon.pixels());
    for (const std::uint32_t flags : renderer_attempts(spec.software, spec.vsync)) {
        out.renderer = SDL_CreateRenderer(out.window, -1, flags);
        if (out.renderer != nullptr) break;
    }
    if (out.renderer == nullptr) return out;
    SDL_RendererInfo info{};
    if (spec.report_renderer && SDL_GetRendererInfo(out.renderer, &info) == 0) {
        std::fputs(renderer_report(info).c_str(), stderr);
    }
    // The width is 320 times the render scale, so this passes the scale itself: 960 gives 3.
    set_aspect_logical(out.renderer, spec.width / 320, spec.aspect);
    return out;
}

}  // namespace

int auto_fullscreen_tick(const char* text) {
    return parse_env_int(text, -1);
}

void maybe_auto_fullscreen(SDL_Window* window, int tick, const OptionalText& at_switch) {
    if (window == nullptr) return;
    const int at = auto_fullscreen_tick(text_or_null(at_switch));
    // An unset or malformed switch comes back as -1, and the test for 0 or more keeps that from
    // matching a tick of -1.
    if (at >= 0 && at == tick) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

}  // namespace quorlix::presentation
