/*
 * Decides from a single SDL event whether a fire press begins, matching keys by scancode and
 * controller buttons by SDL name; it keeps no state of its own.
 */
#include "presentation/input/fire_press.h"

#include <algorithm>
#include <string>

#include "presentation/input/gamepad.h"
#include "presentation/input/input_devices.h"
#include "presentation/input/keys.h"

namespace quorlix::presentation {

namespace {

bool named(const gamepad::Names& names, const char* name) {
    // A std::string must not be built from null, so a button without a name is turned away first.
    return name != nullptr && std::find(names.begin(), names.end(), std::string(name)) != names.end();
}

}  // namespace

bool is_fire_press(const SDL_Event& event, const InputDevices& devices) {
    if (event.type == SDL_KEYDOWN) {
        if (event.key.repeat != 0) return false;
        const SDL_Scancode scancode = event.key.keysym.scancode;
        if (devices.keys.scancode_is(scancode, Attack)) return true;
        // Attack was tested first and ignores Alt, so with the default keys Alt+Space still counts
        // while Alt+Return does not.
        return devices.keys.scancode_is(scancode, Confirm) && (event.key.keysym.mod & KMOD_ALT) == 0;
    }
    if (event.type == SDL_CONTROLLERBUTTONDOWN) {
        const char* name =
            SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(event.cbutton.button));
        return named(devices.pad.cfg.confirm, name) || named(devices.pad.cfg.jump, name);
    }
    return false;
}

}  // namespace quorlix::presentation
