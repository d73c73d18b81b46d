// Scripted menu input for test runs: "QUORLIX_MENU_SCRIPT" holds tokens
// that are played one per frame as key presses, gamepad buttons, waits,
// screenshots or a quit.
//
// Synthetic key events go onto SDL's event queue, and a scripted gamepad
// button through the controller capture state, so every owner handles them
// with its ordinary event code. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "presentation/base/dev_switches.h"
#include "presentation/input/gamepad.h"

namespace quorlix::presentation {

// A level's or fight's script and where it stands.
struct MenuScript {
    std::vector<std::string> tokens;
    std::size_t next = 0;
    int shot_count = 0;
    std::string shot_dir = ".";
    std::string pending_shot;  // the path the last "shot" token asked for
    bool quit = false;

    // Replaces the tokens with the script's and takes the shot folder when
    // one is set; the counters are left alone (a fresh script loads once).
    void load(const PlaySwitches& switches);
    bool has_tokens() const { return !tokens.empty(); }
};

// Tokens split at blanks, tabs, line feeds and commas; none for null.
std::vector<std::string> parse_menu_script(const char* text);

// Runs a "pad:", "key:" or key-word token; true when it pushed events.
bool run_input_token(const std::string& token, gamepad::Gamepad& pad);

// The SDL key code of a key word ("up", "enter", "f5", "1" to "6", ...), or 0.
int menu_token_sym(const std::string& token);

// Pushes a key-down and a key-up of `key` with the modifier word.
void push_key_press(int key, int modifiers);

}  // namespace quorlix::presentation
