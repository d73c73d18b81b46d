// Key presses into menu behaviour: the one entry point the title menu and
// the pause menus call for every key-down while their menu is open.
//
// A capture started by activating a binding item gets a 5000 ms deadline,
// and the controller's capture is armed with the same one, so the next key
// or gamepad button can be bound. Main thread only.
#pragma once

#include <functional>

#include "presentation/input/gamepad.h"
#include "presentation/ui/confirm_dialog.h"
#include "presentation/ui/menu.h"
#include "presentation/ui/settings_flow.h"

namespace quorlix::presentation {

// Routes one key-down: to a live capture first, then to an open dialog
// (true), then back, then navigation. `on_close` runs when back closes the
// last screen or finds the menu closed.
bool menu_dialog_keydown(int key, const ConfirmDialog& dialog, SettingsFlow& flow, Menu& menu,
                         gamepad::Gamepad& pad, const std::function<void()>& on_close);

// One key-down during a live capture: binds the key or the captured pad
// button, cancels on back, drops the alternate on Delete or Backspace.
void capture_keydown(Menu& menu, gamepad::Gamepad& pad, int key);

// Up, down, left, right and confirm onto the widget; false for other keys.
bool menu_nav_keydown(Menu& menu, int key);

// Gives a capture the navigation has just started its deadline.
void begin_capture_if_started(Menu& menu, gamepad::Gamepad& pad);

// The capture's length from the key press that started it.
inline constexpr std::uint32_t kCaptureDeadlineMs = 5000;

}  // namespace quorlix::presentation
