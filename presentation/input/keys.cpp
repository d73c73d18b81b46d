/*
 * Maps game actions to keyboard keys through two tables: the built-in defaults, made once and then
 * constant, and KeyTable's live table, which the options rebind. Table::set fills an action's
 * names, key codes and scancodes together. KeyTable answers by scancode from the live table,
 * whereas key_is and builtin_key_held consult the defaults and so ignore the player's bindings.
 * Binding text passes through split_binding and apply on its way in, and binding joins the names
 * again on the way out.
 */
#include "presentation/input/keys.h"

#include <algorithm>

namespace quorlix::presentation {
namespace {

// Actions arrive from callers (and from scripts as numbers), so every table
// lookup goes through this check.
bool in_range(Action action) {
    // A negative value becomes a huge unsigned one, so a single comparison covers both ends.
    return static_cast<unsigned>(action) < kActionCount;
}

std::size_t slot(Action action) {
    return static_cast<std::size_t>(static_cast<unsigned>(action));
}

const KeyAction* find_key_action(std::string_view config_key) {
    for (const KeyAction& row : kKeyActions) {
        if (config_key == row.key) return &row;
    }
    return nullptr;
}

// Whether a key of the action in `table` is down in `keyboard_state`
// (indexed by scancode).
bool table_held_in(const Table& table, Action action, std::span<const Uint8> keyboard_state) {
    if (!in_range(action)) return false;
    for (SDL_Scancode sc : table.scancodes[slot(action)]) {
        const auto index = static_cast<std::size_t>(static_cast<unsigned>(sc));
        // The state may be shorter than the scancode range, and empty when SDL gives none; either
        // way the key counts as not held.
        if (index < keyboard_state.size() && keyboard_state[index] != 0) return true;
    }
    return false;
}

std::span<const Uint8> keyboard_now() {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    if (state == nullptr || count <= 0) return {};
    return {state, static_cast<std::size_t>(count)};
}

}  // namespace

// Replaces the action's whole row and keeps the three lists parallel. Names are not checked here:
// one that SDL does not know is stored with unknown codes, so player text is filtered in apply
// first.
void Table::set(Action action, const std::vector<std::string>& key_names) {
    if (!in_range(action)) return;
    const std::size_t i = slot(action);
    names[i] = key_names;
    codes[i].clear();
    scancodes[i].clear();
    for (const std::string& name : key_names) {
        codes[i].push_back(SDL_GetKeyFromName(name.c_str()));
        scancodes[i].push_back(SDL_GetScancodeFromName(name.c_str()));
    }
}

const std::vector<std::string>& default_keys(Action action) {
    // Rows are indexed by the action's numeric value, so their order must follow Action. A key may
    // serve several actions, as Space does, and a row may be empty. These lists go straight to
    // Table::set, so the limit of two names in split_binding does not apply to them.
    static const std::array<std::vector<std::string>, kActionCount> keys = {{
        {"Left", "A"},
        {"Right", "D"},
        {"Up", "W"},
        {"Down", "S"},
        {},
        {"Space", "Left Ctrl"},
        {"Return", "Keypad Enter", "Space"},
        {"Escape"},
        {"Escape"},
        {"F6"},
        {"F9"},
        {"F7"},
        {"F5"},
        {"F10"},
    }};
    // Gives an out-of-range action a lasting empty list, since the function returns a reference.
    static const std::vector<std::string> none;
    return in_range(action) ? keys[slot(action)] : none;
}

Table make_defaults() {
    Table table;
    for (std::size_t i = 0; i < kActionCount; ++i) {
        const auto action = static_cast<Action>(i);
        table.set(action, default_keys(action));
    }
    return table;
}

const Table& defaults() {
    static const Table table = make_defaults();
    return table;
}

KeyTable::KeyTable() : live_(make_defaults()) {}

bool key_is(SDL_Keycode key, Action action) {
    if (!in_range(action)) return false;
    const auto& codes = defaults().codes[slot(action)];
    return std::find(codes.begin(), codes.end(), key) != codes.end();
}

bool builtin_key_held(Action action) {
    return table_held_in(defaults(), action, keyboard_now());
}

bool KeyTable::held_in(Action action, std::span<const Uint8> keyboard_state) const {
    return table_held_in(live_, action, keyboard_state);
}

bool KeyTable::held(Action action) const {
    return held_in(action, keyboard_now());
}

bool KeyTable::scancode_is(SDL_Scancode scancode, Action action) const {
    if (!in_range(action)) return false;
    const auto& scancodes = live_.scancodes[slot(action)];
    return std::find(scancodes.begin(), scancodes.end(), scancode) != scancodes.end();
}

// Only outer spaces are trimmed, so "Left Ctrl" stays whole. Blank pieces are dropped and do not
// count toward the two: " A , ,D,W" gives "A" and "D", and "W" is never read.
std::vector<std::string> split_binding(std::string_view binding) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // After the last piece start is size + 1, which ends the loop; start equal to size is still
    // allowed and yields an empty piece, as after a trailing comma.
    while (start <= binding.size() && names.size() < 2) {
        std::size_t end = binding.find(',', start);
        if (end == std::string_view::npos) end = binding.size();
        std::string_view piece = binding.substr(start, end - start);
        const std::size_t first = piece.find_first_not_of(' ');
        if (first != std::string_view::npos) {
            const std::size_t last = piece.find_last_not_of(' ');
            names.emplace_back(piece.substr(first, last - first + 1));
        }
        start = end + 1;
    }
    return names;
}

bool KeyTable::apply(std::string_view config_key, std::string_view binding) {
    const KeyAction* row = find_key_action(config_key);
    if (row == nullptr) return false;
    // Empty text is a request for the defaults. Text with only blanks is not empty: it yields no
    // names and is refused below.
    if (binding.empty()) {
        live_.set(row->action, default_keys(row->action));
        return true;
    }
    std::vector<std::string> kept;
    for (std::string& name : split_binding(binding)) {
        if (SDL_GetScancodeFromName(name.c_str()) != SDL_SCANCODE_UNKNOWN) kept.push_back(std::move(name));
    }
    // Unknown names are dropped one by one, so "Foo,Left" binds Left alone; with none left the
    // live row stays as it was.
    if (kept.empty()) return false;
    live_.set(row->action, kept);
    return true;
}

void KeyTable::init(const GameOptions& options) {
    for (const KeyAction& row : kKeyActions) {
        // A refused setting falls back to the defaults, which also replaces any binding from an
        // earlier init. The second call cannot fail, as the key comes from the table itself.
        if (!apply(row.key, options.*row.setting)) apply(row.key, "");
    }
}

std::string KeyTable::binding(std::string_view config_key) const {
    const KeyAction* row = find_key_action(config_key);
    // An unknown configuration key and an action without keys both read as an empty string.
    if (row == nullptr) return {};
    std::string joined;
    for (const std::string& name : live_.names[slot(row->action)]) {
        if (!joined.empty()) joined += ',';
        joined += name;
    }
    return joined;
}

}  // namespace quorlix::presentation
