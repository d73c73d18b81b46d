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

// Module state, shared with the level and boss loops and the menus.
extern Config g_cfg;
extern SDL_GameController* g_pad;
// 1 while a level polls its events with nothing open over it; 0 in menus.
extern std::int32_t g_context;
extern bool g_capture_armed;
extern std::uint32_t g_capture_deadline;  // SDL millisecond tick
extern std::optional<std::string> g_captured;
extern std::array<bool, 2> g_trigger_down;  // left, right
extern bool g_inited;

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

void init_from_options(const GameOptions& options);
// Closes the controller, removes the event watch and clears the module state
// before SDL quits, so that the next session in the same process starts the
// module afresh instead of keeping a pointer into a shut-down SDL.
void shut_down();
std::string binding(std::string_view config_key);
bool apply_binding(std::string_view config_key, std::string_view text);
bool held(const Names& names);
Names* field_of(std::string_view config_key);
Names valid_bindings(std::string_view text, const std::function<bool(const std::string&)>& test);
bool is_input_name(const std::string& name);
PadSample read_pad_sample();

int SDLCALL gamepad_event_watch(void* userdata, SDL_Event* event);
void on_input(const std::string& name, bool pressed);

// True once a capture deadline has come; safe across the tick counter's wrap.
bool capture_lapsed(std::uint32_t deadline, std::uint32_t now);

// The key a controller input stands for outside a capture, or SDLK_UNKNOWN
// for none: the event rules as a pure function of the configuration, the
// context and whether the modifier is held.
SDL_Keycode key_for_input(const Config& cfg, std::string_view name, bool in_play, bool modifier_held);

}  // namespace quorlix::presentation::gamepad
