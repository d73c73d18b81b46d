/*
 * Draws a block of text lines into a pixel buffer once, then shows it in a full-screen SDL window
 * until a button, a quit event or the time-out. The layout step picks the text size and the
 * baselines, the render step draws with them, and the result goes either to an image file or into
 * a static texture that the wait loop presents again and again. `FallbackWindow` owns the SDL
 * handles, so each early return releases whatever had been opened by then.
 */
#include "presentation/screens/files_needed_screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "enhance/drawable_text.h"
#include "prepare/shown_text.h"
#include "presentation/base/base_dir.h"
#include "presentation/base/failure.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/present_output.h"
#include "presentation/render/sharp_filter.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/window.h"

namespace quorlix::presentation {

namespace {

// The floor for both the first size and the shrunk one: a 240-pixel-high output gives 240 / 34 =
// 7, raised to 8.
constexpr int kMinCapHeight = 8;

// Everything the window opens, closed in reverse order whichever step failed.
// bundle: the SDL handles it owns, none until each is opened
struct FallbackWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::vector<SDL_Joystick*> joysticks;
    RenderServices services;  // this screen comes before any session

    // Not copyable, because a second owner would destroy the same handles again.
    FallbackWindow() = default;
    FallbackWindow(const FallbackWindow&) = delete;
    FallbackWindow& operator=(const FallbackWindow&) = delete;
    // The order matters: the texture and the sharp filter's resources go while their renderer
    // still exists, the renderer before its window, and the subsystems last. The final call pairs
    // with `init_sdl_video`, so an object may exist only after that call has succeeded.
    ~FallbackWindow() {
        for (SDL_Joystick* joystick : joysticks) SDL_JoystickClose(joystick);
        if (texture != nullptr) SDL_DestroyTexture(texture);
        if (renderer != nullptr) {
            release_sharp_filter(services.sharp, renderer);
            SDL_DestroyRenderer(renderer);
        }
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
    }
};

bool is_button_press(std::uint32_t type) {
    switch (type) {
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_JOYBUTTONDOWN:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_FINGERDOWN:
            return true;
        default:
            return false;
    }
}

// Redraws on every wait time-out until a closing event or the time-out.
void wait_for_button(RenderServices& services, SDL_Renderer* renderer, SDL_Texture* texture) {
    const std::uint64_t start = SDL_GetTicks64();
    for (;;) {
        if (SDL_GetTicks64() - start >= kFilesNeededTimeoutMs) return;
        show_texture(services.sharp, renderer, texture, nullptr);
        services.output.present(renderer);
        SDL_Event event;
        // Handles events until 100 ms pass without one, then falls out to redraw.
        while (SDL_WaitEventTimeout(&event, 100) != 0) {
            const std::uint64_t elapsed = SDL_GetTicks64() - start;
            if (files_needed_closes(event.type, elapsed)) return;
            // Tested here as well as in the outer loop, since a steady stream of events, such as
            // mouse movement, would otherwise keep this loop running past the time-out.
            if (elapsed >= kFilesNeededTimeoutMs) return;
        }
    }
}

}  // namespace

std::u32string files_needed_shown(const enhance::HdText& text, std::string_view line) {
    return enhance::drawable_code_points(line, [&text](char32_t c) { return text.shows(c); });
}

// Works in two passes: measure at the size the height suggests, then shrink in proportion if the
// widest line exceeds the room. At 1280 x 720 the size starts at 720 / 34 = 21 and the room is
// 1152; a widest line of 1440 brings it down to 1152 * 21 / 1440 = 16.
FilesNeededLayout layout_files_needed(enhance::HdText& text, std::span<const std::string> lines, int width,
                                      int height) {
    FilesNeededLayout layout;
    int px = std::max(kMinCapHeight, height / 34);
    text.set_px(px);
    std::vector<std::u32string> shown;
    for (const std::string& line : lines) shown.push_back(files_needed_shown(text, line));
    int widest = 1;
    for (const std::u32string& line : shown) widest = std::max(widest, text.measure(line));
    const int room = 9 * width / 10;
    if (widest > room) {
        px = std::max(kMinCapHeight, static_cast<int>(static_cast<long long>(room) * px / widest));
        text.set_px(px);
    }
    layout.cap_height = px;
    const int pitch = 2 * px;
    const int n = static_cast<int>(lines.size());
    // Each line has a band two cap heights tall with its baseline one and a half down, which
    // leaves half a cap height above and below the capitals. Ten lines at size 21 in 720 rows
    // start at (720 - 420) / 2 + 31 = 181.
    const int first = (height - n * pitch) / 2 + 3 * px / 2;
    for (int i = 0; i < n; ++i) {
        // Measured again because `set_px` may have changed the widths since the first pass.
        layout.lines.push_back(
            {(width - text.measure(shown[static_cast<std::size_t>(i)])) / 2, first + i * pitch});
    }
    return layout;
}

std::vector<std::uint8_t> render_files_needed(enhance::HdText& text, std::span<const std::string> lines,
                                              int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U);
    const enhance::Canvas canvas = enhance::canvas_over(pixels, width, height);
    enhance::fill_rect(canvas, 0, 0, width, height, kFilesNeededBackground);
    // Must come before the drawing: it also leaves `text` at the size the positions were computed
    // for.
    const FilesNeededLayout layout = layout_files_needed(text, lines, width, height);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // An empty line draws nothing but keeps its entry in the layout, so the indices stay in
        // step and the gap remains.
        if (lines[i].empty()) continue;
        text.draw(canvas, layout.lines[i].x, layout.lines[i].baseline, files_needed_shown(text, lines[i]),
                  i == 0 ? kFilesNeededTitle : kFilesNeededText);
    }
    return pixels;
}

bool files_needed_closes(std::uint32_t event_type, std::uint64_t elapsed_ms) {
    if (event_type == SDL_QUIT) return true;
    // A press at exactly 700 ms is still ignored; one at 701 closes.
    return is_button_press(event_type) && elapsed_ms > kFilesNeededGuardMs;
}

void show_files_needed(std::span<const std::string> lines, const DevSwitches& switches) {
    if (!init_sdl_video(SDL_INIT_JOYSTICK)) return;
    FallbackWindow w;
    w.window = SDL_CreateWindow("Quorlix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (w.window == nullptr) return;
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_PRESENTVSYNC);
    // A second try without vsync, for systems where no renderer offers it.
    if (w.renderer == nullptr) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    if (w.renderer == nullptr) return;
    int width = 0;
    int height = 0;
    // The picture is drawn at the renderer's real output size, which on a full-screen desktop
    // window need not be the 1280 x 720 asked for.
    if (SDL_GetRendererOutputSize(w.renderer, &width, &height) != 0 || width <= 0 || height <= 0) return;

    enhance::HdText text;
    if (!text.load(sdl_base_dir(), 1, enhance::kNotoFont, text_or_null(switches.enhance.font))) return;
    std::vector<std::uint8_t> pixels = render_files_needed(text, lines, width, height);

    if (const char* shot = text_or_null(switches.play.nofiles_shot)) {
        // Outside a game session: the run ends with status 1 for the missing
        // files anyway, so saying the failure is all there is to do.
        if (const ImageSave saved = save_rgba_image(pixels.data(), width, height, shot); !saved)
            report_failure("files-needed: cannot save the screenshot to %s: %s\n",
                           prepare::shown_path(shot).c_str(), prepare::shown_text(saved.error).c_str());
        return;
    }
    w.texture =
        SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (w.texture == nullptr) return;
    SDL_UpdateTexture(w.texture, nullptr, pixels.data(), width * 4);
    // SDL delivers joystick button events only for opened devices, so each one is opened before
    // the wait and kept until the window closes.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_Joystick* joystick = SDL_JoystickOpen(i)) w.joysticks.push_back(joystick);
    }
    wait_for_button(w.services, w.renderer, w.texture);
}

}  // namespace quorlix::presentation
