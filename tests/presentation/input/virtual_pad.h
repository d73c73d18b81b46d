// Headless controller tests: SDL with the dummy video driver (for the key
// map the synthetic key events need), a test's own controller started
// as a session starts it, and a virtual pad whose every button and axis a test can set.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "presentation/base/game_options.h"
#include "presentation/input/gamepad.h"

namespace quorlix::presentation::test {

// Started again whenever a test before has quit SDL, as a session's end does.
inline void start_sdl_events() {
    constexpr Uint32 kInput = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
    if (SDL_WasInit(kInput) != kInput) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_InitSubSystem(kInput), 0) << SDL_GetError();
    }
}

// SDL's events and `pad` started as a session starts its controller.
inline void start_sdl_input(gamepad::Gamepad& pad) {
    start_sdl_events();
    pad.init_from_options(GameOptions{});
    ASSERT_TRUE(pad.started()) << SDL_GetError();
}

inline std::vector<SDL_Event> take_key_events() {
    std::vector<SDL_Event> events;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP) == 1) events.push_back(event);
    return events;
}

// A pad with the full controller layout; the button and axis numbers are
// SDL's controller button and axis numbers.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.axis_mask = (1U << SDL_CONTROLLER_AXIS_MAX) - 1U;
        desc.button_mask = (1U << SDL_CONTROLLER_BUTTON_MAX) - 1U;
        desc.name = "Virtual Test Pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index >= 0) {
            id_ = SDL_JoystickGetDeviceInstanceID(index);
            joystick_ = SDL_JoystickOpen(index);
        }
        // Triggers rest at the bottom of their range.
        set_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        set_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    ~VirtualPad() { detach(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool ok() const { return joystick_ != nullptr; }
    SDL_JoystickID id() const { return id_; }

    void set_button(SDL_GameControllerButton button, bool down) {
        if (joystick_ == nullptr) return;
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
        SDL_JoystickUpdate();
    }
    void set_axis(SDL_GameControllerAxis axis, Sint16 value) {
        if (joystick_ == nullptr) return;
        SDL_JoystickSetVirtualAxis(joystick_, axis, value);
        SDL_JoystickUpdate();
    }
    void detach() {
        if (joystick_ == nullptr) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
    }

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

}  // namespace quorlix::presentation::test
