// Headless helpers for the transition and screen tests: SDL events without a
// window, text-screen deps for counted frame loops, a recording present
// callback, injected keys and quit requests, and pictures read back through
// the netpbm tools.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "presentation/render/frame.h"
#include "presentation/render/frame_presenter.h"
#include "presentation/render/texture_present.h"
#include "presentation/screens/text_screen.h"
#include "tests/support/external_tool.h"

namespace quorlix::presentation::screens_test {

// SDL's event queue (and the dummy video driver for the key map), started
// for every test: a level loop run in the same process shuts SDL down.
inline void start_sdl_events() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Text-screen deps whose frame loops count frames and never sleep.
inline TextScreenDeps unthrottled_deps(LevelSurface& surface, int frame_ms) {
    TextScreenDeps deps = text_screen_deps(surface, frame_ms);
    deps.unthrottled = true;
    return deps;
}

inline void push_quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

inline void push_key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

// Keeps every presented frame. Like a screen's own presenter it drains the
// event queue (unless `drain` is off: the transitions read events
// themselves); then `after(n)` may inject events for the caller's own event
// reading after the n-th present (from 0); the present answers `result(n)`.
struct Recorder {
    std::vector<FrameBuffer> frames;
    std::function<void(int)> after;
    std::function<bool(int)> result;
    bool drain = true;

    bool operator()(const FrameBuffer& frame) {
        const int n = static_cast<int>(frames.size());
        frames.push_back(frame);
        if (drain && !poll_screen_events(nullptr)) return false;
        if (after) after(n);
        return result ? result(n) : true;
    }
};

// A level frame sink that only counts what it is shown.
struct CountingSink final : LevelFrameSink {
    int presents = 0;

    void present(FrameBuffer&, bool, bool) override { ++presents; }
};

inline std::array<std::uint8_t, 4> pixel(const FrameBuffer& f, int x, int y) {
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) + static_cast<std::size_t>(x)) * 4;
    return {f.pixels[i], f.pixels[i + 1], f.pixels[i + 2], f.pixels[i + 3]};
}

inline bool all_black(const FrameBuffer& f) {
    for (std::size_t i = 0; i < f.pixels.size(); i += 4) {
        if (f.pixels[i] != 0 || f.pixels[i + 1] != 0 || f.pixels[i + 2] != 0) return false;
    }
    return true;
}

inline FrameBuffer solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    FrameBuffer f = make_frame(width, height);
    for (std::size_t i = 0; i < f.pixels.size(); i += 4) {
        f.pixels[i] = r;
        f.pixels[i + 1] = g;
        f.pixels[i + 2] = b;
        f.pixels[i + 3] = 255;
    }
    return f;
}

// An image file read back through netpbm (bmptopnm or pngtopnm): its size
// and RGB bytes, or width 0 when the tool failed.
struct Netpbm {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

inline Netpbm read_netpbm(const std::filesystem::path& image, const std::filesystem::path& scratch) {
    const std::string tool = image.extension() == ".png" ? "pngtopnm" : "bmptopnm";
    const std::filesystem::path ppm = scratch / (image.filename().string() + ".ppm");
    Netpbm out;
    if (test::run_shell(tool + " " + test::shell_quote(image) + " > " + test::shell_quote(ppm) +
                        " 2>/dev/null") != 0) {
        return out;
    }
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> out.width >> out.height >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255) return {};
    out.rgb.assign(std::istreambuf_iterator<char>(in), {});
    return out;
}

// The frame's RGB bytes, for comparing with a read-back picture.
inline std::vector<std::uint8_t> rgb_of(const FrameBuffer& f) {
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < f.pixels.size(); i += 4) {
        rgb.insert(rgb.end(), {f.pixels[i], f.pixels[i + 1], f.pixels[i + 2]});
    }
    return rgb;
}

}  // namespace quorlix::presentation::screens_test
