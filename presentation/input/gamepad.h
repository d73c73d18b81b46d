// The game controller: button bindings by SDL button name, the one open
// controller with hot-plugging, and the event watch that turns buttons into
// synthetic key events so that menus, dialogs and the level's hot keys need
// no controller code of their own.
//
// Movement, jump and attack are not sent as events: the per-tick sample and
// the boss loop poll them with `held`. All state here lives on the main
// thread (SDL runs the watch inside the main thread's event polling).
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/base/game_options.h"
#include "presentation/input/button_layouts.h"

namespace quorlix::presentation::gamepad {

using Names = std::vector<std::string>;

struct Config {
    Names jump{"a"};
    Names attack{"x"};
    Names pause{"start"};
    Names confirm{"a"};
    Names back{"b"};
    // Held, the modifier mutes jump and attack and turns the four combinations
    // into the quicksave, quickload, cheat-picker and bug-report keys.
    Names modifier{"back"};
    Names save_combo{"rightshoulder"};
    Names load_combo{"leftshoulder"};
    Names cheats_combo{"y"};
    Names report_combo{"x"};
    std::int32_t dead_zone = 8000;
};

struct PadSlot {
    const char* key;                    // the configuration key
    std::string PadBindings::*binding;  // its member of the layout presets
    std::string PlayConfig::*setting;   // the options' text of that key
    Names Config::*field;               // the live list it sets
};

// The five bindable roles, in the order the game start loads them.
inline constexpr std::array<PadSlot, 5> kPadSlots = {{
    {"pad_jump", &PadBindings::jump, &PlayConfig::pad_jump, &Config::jump},
    {"pad_attack", &PadBindings::attack, &PlayConfig::pad_attack, &Config::attack},
    {"pad_confirm", &PadBindings::confirm, &PlayConfig::pad_confirm, &Config::confirm},
    {"pad_back", &PadBindings::back, &PlayConfig::pad_back, &Config::back},
    {"pad_pause", &PadBindings::pause, &PlayConfig::pad_pause, &Config::pause},
}};

// An axis counts as a pressed button beyond this value.
inline constexpr std::int32_t kAxisPressed = 16384;
// How long a rebinding screen waits for a button.
inline constexpr std::uint32_t kCaptureMs = 5000;

// The controller's live state as the per-tick sample reads it; all false and
// zero without a controller.
struct PadSample {
    // Without a controller the stick reads 0, which a negative dead zone
    // would still count as pushed; the merge tests the stick only when set.
    bool connected = false;
    bool dpad_left = false;
    bool dpad_right = false;
    bool dpad_up = false;
    bool dpad_down = false;
    std::int16_t left_x = 0;
    std::int16_t left_y = 0;
    bool modifier = false;
    bool jump = false;
    bool attack = false;
};

// The controller of one game session: its configuration, the one open
// controller and the rebinding capture. The session owns it and hands it to
// the menus and loops that read buttons; a test builds its own.
// bundle: `pad` is the controller handle it owns, none while no controller is plugged in
class Gamepad {
public:
    Gamepad() = default;
    ~Gamepad();
    Gamepad(const Gamepad&) = delete;
    Gamepad& operator=(const Gamepad&) = delete;

    void init_from_options(const GameOptions& options);
    // Closes the controller, removes the event watch and clears the capture
    // before SDL quits, so that nothing keeps a pointer into a shut-down SDL.
    void shut_down();
    std::string binding(std::string_view config_key) const;
    bool apply_binding(std::string_view config_key, std::string_view text);
    bool held(const Names& names) const;
    Names* field_of(std::string_view config_key);
    PadSample read_pad_sample() const;
    // The subsystem is up and the event watch added.
    bool started() const { return inited_; }
    void on_input(const std::string& name, bool pressed);

    // The event watch; `userdata` is the Gamepad it was added for.
    static int SDLCALL event_watch(void* userdata, SDL_Event* event);

    Config cfg;
    SDL_GameController* pad = nullptr;
    // 1 while a level polls its events with nothing open over it; 0 in menus.
    std::int32_t context = 0;
    bool capture_armed = false;
    std::uint32_t capture_deadline = 0;  // SDL millisecond tick
    std::optional<std::string> captured;
    std::array<bool, 2> trigger_down = {false, false};  // left, right

private:
    bool inited_ = false;

    void open_first_controller();
    void close_if_removed(SDL_JoystickID which);
    void on_trigger(Uint8 axis, Sint16 value);
    void on_button(Uint8 button, bool pressed);
};

Names valid_bindings(std::string_view text, const std::function<bool(const std::string&)>& test);
bool is_input_name(const std::string& name);

// True once a capture deadline has come; safe across the tick counter's wrap.
bool capture_lapsed(std::uint32_t deadline, std::uint32_t now);

// The key a controller input stands for outside a capture, or SDLK_UNKNOWN
// for none: the event rules as a pure function of the configuration, the
// context and whether the modifier is held.
SDL_Keycode key_for_input(const Config& cfg, std::string_view name, bool in_play, bool modifier_held);

}  // namespace quorlix::presentation::gamepad
