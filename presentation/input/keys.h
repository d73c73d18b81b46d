// Keyboard bindings of the 14 input actions.
//
// Two tables: the built-in one, a constant which always holds the default
// keys, and the live one, owned by the session's `KeyTable`, which takes the
// player's keys for the seven rebindable actions. Tests by key code
// (`key_is`, used by menus and dialogs) answer the built-in keys, so menus
// keep navigating whatever the player bound; tests by physical key
// (`KeyTable::held`, `KeyTable::scancode_is`) answer the live keys. Main
// thread only.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/base/game_options.h"

namespace quorlix::presentation {

// Numbered as the menus and scripts refer to them; `AltUp` only keeps the
// numbering and has no keys.
enum Action : int {
    Left = 0,
    Right = 1,
    Up = 2,
    Down = 3,
    AltUp = 4,
    Attack = 5,
    Confirm = 6,
    Back = 7,
    Pause = 8,
    Save = 9,
    Load = 10,
    Cheats = 11,
    BugReport = 12,
    Quit = 13,
};

inline constexpr std::size_t kActionCount = 14;

struct KeyAction {
    Action action;
    const char* key;                   // the configuration key
    std::string PlayConfig::*setting;  // the options' text of that key
};

// The rebindable actions, in the order the game start loads them.
inline constexpr std::array<KeyAction, 7> kKeyActions = {{
    {Left, "key_left", &PlayConfig::key_left},
    {Right, "key_right", &PlayConfig::key_right},
    {Up, "key_up", &PlayConfig::key_up},
    {Down, "key_down", &PlayConfig::key_down},
    {Attack, "key_attack", &PlayConfig::key_attack},
    {Pause, "key_pause", &PlayConfig::key_pause},
    {Quit, "key_quit", &PlayConfig::key_quit},
}};

// Per action, the key names as set and what SDL makes of each, in the same
// order; the three lists of one action always have the same length.
struct Table {
    std::array<std::vector<std::string>, kActionCount> names;
    std::array<std::vector<SDL_Keycode>, kActionCount> codes;
    std::array<std::vector<SDL_Scancode>, kActionCount> scancodes;

    void set(Action action, const std::vector<std::string>& key_names);
};

Table make_defaults();
const Table& defaults();

// The built-in key names of an action (empty for `AltUp` or a value outside
// the 14 actions).
const std::vector<std::string>& default_keys(Action action);

bool key_is(SDL_Keycode key, Action action);
// Whether a key of an action's built-in keys is held now. Only for actions
// the player cannot rebind (the quick keys), whose live keys are these.
bool builtin_key_held(Action action);

// The player's keys of one session; it starts with the built-in keys.
class KeyTable {
public:
    KeyTable();

    bool held(Action action) const;
    // `held` over a given keyboard state array (indexed by scancode).
    bool held_in(Action action, std::span<const Uint8> keyboard_state) const;
    bool scancode_is(SDL_Scancode scancode, Action action) const;

    void init(const GameOptions& options);
    bool apply(std::string_view config_key, std::string_view binding);
    std::string binding(std::string_view config_key) const;

    const Table& live() const { return live_; }

private:
    Table live_;
};

// A binding text cut at commas into at most two names trimmed of spaces;
// empty pieces are dropped and anything after the second name is ignored.
std::vector<std::string> split_binding(std::string_view binding);

}  // namespace quorlix::presentation
