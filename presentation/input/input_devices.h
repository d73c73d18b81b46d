// The player's input devices of one game session: the controller and the
// keyboard's live key table. The session owns the one instance and hands it
// by reference to the menus, the loops and the screens that read input.
#pragma once

#include "presentation/input/gamepad.h"
#include "presentation/input/keys.h"

namespace quorlix::presentation {

struct InputDevices {
    gamepad::Gamepad pad;
    KeyTable keys;
};

}  // namespace quorlix::presentation
