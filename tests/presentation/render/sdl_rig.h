// A headless window with SDL's software renderer for the presentation tests:
// what a presenter puts on the window is read back with SDL_RenderReadPixels
// and compared with the frame it was given.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "presentation/render/frame.h"
#include "presentation/render/render_services.h"
#include "presentation/render/texture_present.h"

namespace quorlix::presentation::test_render {

// Starts SDL video unless it runs (the driver comes from SDL_VIDEODRIVER,
// dummy under ctest and when unset).
inline bool start_video() {
    if (SDL_GetCurrentVideoDriver() != nullptr) return true;
    if (std::getenv("SDL_VIDEODRIVER") == nullptr) setenv("SDL_VIDEODRIVER", "dummy", 1);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Shuts SDL video down whoever started it.
inline void stop_video() {
    while (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// One window of a fixed size with a software renderer.
class SdlRig {
public:
    SdlRig(int width, int height) {
        if (!start_video()) return;
        window_ = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    ~SdlRig() {
        release_sharp_filter(services_.sharp, renderer_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }
    SdlRig(const SdlRig&) = delete;
    SdlRig& operator=(const SdlRig&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // What a game session would lend the window's presenters.
    RenderServices& services() { return services_; }

private:
    RenderServices services_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

#define REQUIRE_RIG(rig) ASSERT_TRUE((rig).ok()) << "no software renderer: " << SDL_GetError()

// The renderer's whole output in output pixels, RGBA, read with logical
// scaling off (and the logical size put back).
inline FrameBuffer read_output(SDL_Renderer* renderer) {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    FrameBuffer out = make_frame(w, h);
    const LogicalScalingOff whole(renderer);
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, out.pixels.data(), w * 4);
    return out;
}

// Each pixel becomes a k by k block.
inline FrameBuffer scaled_by(const FrameBuffer& frame, int k) {
    FrameBuffer out = make_frame(frame.width * k, frame.height * k);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const std::size_t from = (static_cast<std::size_t>(y / k) * frame.width + x / k) * 4U;
            const std::size_t to = (static_cast<std::size_t>(y) * out.width + x) * 4U;
            for (int c = 0; c < 4; ++c) out.pixels[to + c] = frame.pixels[from + c];
        }
    }
    return out;
}

// An opaque frame of random colours in blocks of `block` pixels, so scaling
// and clipping faults show as wrong colours.
inline FrameBuffer random_frame(int width, int height, unsigned seed, int block = 1) {
    std::mt19937 rng(seed);
    FrameBuffer f = make_frame(width, height);
    std::vector<std::uint32_t> colours(static_cast<std::size_t>((width / block + 1) * (height / block + 1)));
    for (std::uint32_t& c : colours) c = rng();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c =
                colours[static_cast<std::size_t>((y / block) * (width / block + 1) + x / block)];
            const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4U;
            f.pixels[at] = static_cast<std::uint8_t>(c);
            f.pixels[at + 1] = static_cast<std::uint8_t>(c >> 8);
            f.pixels[at + 2] = static_cast<std::uint8_t>(c >> 16);
            f.pixels[at + 3] = 255;
        }
    }
    return f;
}

// The first differing pixel as "x,y", or empty when the frames are equal.
inline std::string first_difference(const FrameBuffer& a, const FrameBuffer& b) {
    if (a.width != b.width || a.height != b.height) {
        return "size " + std::to_string(a.width) + "x" + std::to_string(a.height) + " vs " +
               std::to_string(b.width) + "x" + std::to_string(b.height);
    }
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (a.pixels[i] != b.pixels[i]) {
            const std::size_t p = i / 4;
            return std::to_string(p % static_cast<std::size_t>(a.width)) + "," +
                   std::to_string(p / static_cast<std::size_t>(a.width));
        }
    }
    return {};
}

}  // namespace quorlix::presentation::test_render
