// A hidden window with a software renderer under SDL's dummy video driver,
// and a screen clock that counts presents, reads each presented picture
// back, keeps fake time and lets a test push events at a given present.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "presentation/render/window.h"
#include "presentation/screens/end_screen_io.h"
#include "tests/presentation/test_clock.h"
#include "tests/support/scoped_env.h"

namespace quorlix::presentation::testing {

inline void push_key(SDL_Keycode key, Uint16 mod = KMOD_NONE, bool down = true) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

inline void push_key_press(SDL_Keycode key) {
    push_key(key);
    push_key(key, KMOD_NONE, false);
}

inline void push_quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

class EndScreenTest : public ::testing::Test {
protected:
    void open(int scale) {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER), 0) << SDL_GetError();
        window_.window = SDL_CreateWindow("end screen", 0, 0, 320 * scale, 200 * scale, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_.window, nullptr) << SDL_GetError();
        window_.renderer = SDL_CreateRenderer(window_.window, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(window_.renderer, nullptr) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    void TearDown() override {
        if (guard_ != 0) SDL_RemoveTimer(guard_);
        if (window_.renderer != nullptr) SDL_DestroyRenderer(window_.renderer);
        if (window_.window != nullptr) SDL_DestroyWindow(window_.window);
        guard_ = 0;
        window_ = {};
        SDL_Quit();
    }

    // A wait for input that should not happen would block the test for
    // good: after 20 s a quit event ends it, which the test then sees.
    void guard_against_waiting() {
        guard_ = SDL_AddTimer(
            20000,
            [](Uint32, void*) -> Uint32 {
                push_quit();
                return 0;
            },
            nullptr);
    }

    ScreenPacing clock() {
        return {[this](SDL_Renderer* renderer) {
                    ++presents;
                    if (read_back) frames.push_back(output(renderer));
                    if (on_present) on_present(presents);
                },
                fake_clock, unthrottled};
    }

    // What the renderer holds, R, G, B, A per pixel.
    static std::vector<std::uint8_t> output(SDL_Renderer* renderer) {
        int w = 0;
        int h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, pixels.data(), w * 4);
        return pixels;
    }

    bool fullscreen() const {
        return (SDL_GetWindowFlags(window_.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
               SDL_WINDOW_FULLSCREEN_DESKTOP;
    }

    ScaledWindow window_;
    RenderServices services_;  // as the game session's
    SDL_TimerID guard_ = 0;
    int presents = 0;
    bool unthrottled = false;  // the clock's run waits for nothing
    bool read_back = false;
    std::vector<std::vector<std::uint8_t>> frames;
    TestClock fake_clock;  // its waits are the screens' waits
    std::function<void(int)> on_present;
};

}  // namespace quorlix::presentation::testing
