/*
 * Splits a script into tokens and turns input tokens into SDL key events or a captured gamepad
 * button. `parse_menu_script` makes the list that `MenuScript::load` stores, and `run_input_token`
 * plays a single token and reports whether it knew it. A false result lets the caller try the
 * token as something else.
 */
#include "presentation/ui/menu_script.h"

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "presentation/input/gamepad.h"

namespace quorlix::presentation {
namespace {

constexpr std::array<std::pair<const char*, SDL_Keycode>, 15> kKeyWords = {{
    {"up", SDLK_UP},
    {"down", SDLK_DOWN},
    {"left", SDLK_LEFT},
    {"right", SDLK_RIGHT},
    {"enter", SDLK_RETURN},
    {"esc", SDLK_ESCAPE},
    {"space", SDLK_SPACE},
    {"bksp", SDLK_BACKSPACE},
    {"del", SDLK_DELETE},
    {"home", SDLK_HOME},
    {"end", SDLK_END},
    {"tab", SDLK_TAB},
    {"f5", SDLK_F5},
    {"f7", SDLK_F7},
    {"f10", SDLK_F10},
}};

bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == ',';
}

// The scancode is looked up from the key code through SDL's current layout, so both fields
// describe the same key.
void push_key_event(Uint32 type, SDL_Keycode key, int modifiers) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = 0;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = static_cast<Uint16>(modifiers);
    SDL_PushEvent(&event);
}

}  // namespace

void MenuScript::load(const PlaySwitches& switches) {
    tokens = parse_menu_script(text_or_null(switches.menu_script));
    if (switches.menu_script_dir) shot_dir = *switches.menu_script_dir;
}

std::vector<std::string> parse_menu_script(const char* text) {
    std::vector<std::string> tokens;
    if (text == nullptr) return tokens;
    std::string current;
    for (const char* p = text; *p != '\0'; ++p) {
        if (is_separator(*p)) {
            // Runs of separators make no empty tokens: "down, down enter" gives three. The `clear`
            // below is needed because a moved-from string has no specified content.
            if (!current.empty()) tokens.push_back(std::move(current));
            current.clear();
        } else {
            current += *p;
        }
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

int menu_token_sym(const std::string& token) {
    for (const auto& [word, key] : kKeyWords) {
        if (token == word) return key;
    }
    // SDL's codes for digit keys equal their characters, so "1" returns '1'; "7" and "12" give 0.
    if (token.size() == 1 && token[0] >= '1' && token[0] <= '6') return token[0];
    return 0;
}

void push_key_press(int key, int modifiers) {
    push_key_event(SDL_KEYDOWN, static_cast<SDL_Keycode>(key), modifiers);
    push_key_event(SDL_KEYUP, static_cast<SDL_Keycode>(key), modifiers);
}

bool run_input_token(const std::string& token, gamepad::Gamepad& pad) {
    const std::string_view view = token;
    if (view.substr(0, 4) == "pad:") {
        // The button is stored before the event is pushed, and the key-down with code 0 makes the
        // menu's key handler run and pick it up. "pad:start" captures "start".
        pad.capture_armed = false;
        pad.captured = token.substr(4);
        push_key_event(SDL_KEYDOWN, 0, 0);
        return true;
    }
    int key = menu_token_sym(token);
    // SDL returns 0 for a name it doesn't know, so such a token pushes nothing and gives false.
    if (view.substr(0, 4) == "key:") key = SDL_GetKeyFromName(token.c_str() + 4);
    if (key == 0) return false;
    push_key_press(key, 0);
    return true;
}

}  // namespace quorlix::presentation
