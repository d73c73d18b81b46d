// The menu tree: every screen of every menu (title, pauses, options, cheats,
// the bug-report form, About) as plain data.
//
// Users never work on the built-in tree: each asks `load_menu_model` for a
// fresh copy whose gamepad-button labels match the controller in use, and may
// change that copy without touching any other.
#pragma once

#include <SDL.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/input/gamepad.h"

namespace quorlix::presentation {

// One entry of a screen. Which fields count depends on `kind`, one of
// "readout", "back", "text", "toggle", "choice", "action", "slider",
// "submenu", "binding"; the menu widget compares the words exactly.
struct MenuItem {
    std::string id;  // unique within its screen only
    std::string kind;
    std::string label;
    std::string hint;    // value text of "action" and "submenu" rows
    std::string target;  // screen a "submenu" opens
    std::string action;  // id an "action" runs and returns
    std::string key;     // setting the item reads and writes through the bindings
    std::vector<std::string> values;
    double min = 0.0;
    double max = 0.0;
    double step = 0.0;
    bool flag = false;  // set on "render_scale" only; nothing reads it
    // Parallel to `values`: the label at index i is shown for value i; a value
    // without a label is shown as its own text.
    std::vector<std::string> labels;
};

struct MenuScreen {
    std::string title;
    std::vector<MenuItem> items;
};

struct MenuModel {
    std::map<std::string, MenuScreen> screens;

    // The screen with that id, or null.
    const MenuScreen* find(std::string_view id) const;
    MenuScreen* find(std::string_view id);
};

// Whose button names the menus show.
enum class PadFamily : int { xbox = 0, nintendo = 1, playstation = 2 };

// The twelve controller button names the pad bindings offer, in menu order.
inline constexpr const char* kPadButtonNames[] = {
    "a",    "b",     "x",         "y",         "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
    "back", "start", "leftstick", "rightstick"};

bool is_pad_button_name(std::string_view name);

// "A - bottom" style for the face buttons of Xbox and Nintendo pads, the
// symbol name alone for PlayStation pads, shared names for the rest; any
// other text comes back unchanged.
std::string pad_button_label(std::string_view button, PadFamily family);

// The family a profile family and, when a controller is open, its SDL type
// give: a pad type SDL can tell wins over the profile.
PadFamily pad_family_for(std::string_view profile_family, std::optional<SDL_GameControllerType> pad_type);

// Relabels every item whose values are all pad-button names.
void label_pad_buttons(MenuModel& model, PadFamily family);

// The whole built-in tree: 16 screens, 99 items. A new model on every call.
MenuModel built_in_menu_model();

// A fresh copy of the built-in tree labelled for the open controller (the
// session's `gamepad::Gamepad`) or, without one, for the profile family. Always
// holds a model.
std::optional<MenuModel> load_menu_model(std::string_view profile_family, const gamepad::Gamepad& pad);

}  // namespace quorlix::presentation
