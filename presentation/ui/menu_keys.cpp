/*
 * Routes each key-down to one of four takers in a fixed order: a live capture, an open dialog,
 * back, then navigation. A capture lives in two places, the menu's `capture_key` and deadline and
 * the pad's armed flag, deadline and captured button, so the helpers here change both sides
 * together. Navigation may start a capture, which then gets its deadline before the next key
 * arrives.
 */
#include "presentation/ui/menu_keys.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "presentation/input/gamepad.h"
#include "presentation/input/keys.h"

namespace quorlix::presentation {
namespace {

bool key_means(int key, Action action) {
    return key_is(static_cast<SDL_Keycode>(key), action);
}

SettingsFlow::Key dialog_key(int key) {
    if (key_means(key, Left) || key_means(key, Up)) return SettingsFlow::Key::previous;
    if (key_means(key, Right) || key_means(key, Down)) return SettingsFlow::Key::next;
    if (key_means(key, Confirm)) return SettingsFlow::Key::confirm;
    if (key_means(key, Back)) return SettingsFlow::Key::back;
    return SettingsFlow::Key::none;
}

// Reuses the menu's running deadline, so a rejected button gives the player no extra time.
void rearm_pad_capture(const Menu& menu, gamepad::Gamepad& pad) {
    pad.capture_armed = true;
    pad.capture_deadline = menu.capture_deadline;
}

void cancel_capture(Menu& menu, gamepad::Gamepad& pad) {
    pad.capture_armed = false;
    menu.capture_key.clear();
}

}  // namespace

void capture_keydown(Menu& menu, gamepad::Gamepad& pad, int key) {
    // The setting's key tells which device the item binds: a "pad_" prefix wants a gamepad button,
    // anything else a keyboard key.
    const bool pad_item = menu.capture_key.rfind("pad_", 0) == 0;
    // A captured button is taken before the key is looked at, because it can arrive with a
    // key-down whose code is 0.
    if (pad.captured) {
        const std::string name = std::move(*pad.captured);
        pad.captured.reset();
        if (pad_item) {
            const gamepad::Names& modifier = pad.cfg.modifier;
            // A modifier button is not bound by itself; the capture goes on waiting for another
            // one.
            if (std::find(modifier.begin(), modifier.end(), name) != modifier.end()) {
                rearm_pad_capture(menu, pad);
            } else {
                menu.finish_capture(name);
            }
        } else {
            // A keyboard item can't take a pad button: one bound to "pad_back" cancels, any other
            // leaves the capture waiting.
            const std::vector<std::string> back = split_binding(pad.binding("pad_back"));
            if (std::find(back.begin(), back.end(), name) != back.end()) {
                cancel_capture(menu, pad);
            } else {
                rearm_pad_capture(menu, pad);
            }
        }
        return;
    }
    if (key == 0) return;
    // Comes before the key is named, so a key that means back cancels here and is not bound.
    if (key_means(key, Back)) {
        cancel_capture(menu, pad);
        return;
    }
    // Slot 1 is the alternate. In slot 0 these two keys go on to be bound like others.
    if ((key == SDLK_DELETE || key == SDLK_BACKSPACE) && menu.slot == 1) {
        cancel_capture(menu, pad);
        menu.clear_alternate();
        return;
    }
    if (pad_item) return;
    const char* name = SDL_GetScancodeName(SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(key)));
    // SDL gives an empty name for a key without one; the capture stays live for another press.
    if (name == nullptr || *name == '\0') return;
    // A name with a comma in it ("," itself) cannot travel in a binding
    // list, whose names the comma separates; such a key binds nothing.
    if (std::string_view(name).find(',') != std::string_view::npos) return;
    pad.capture_armed = false;
    menu.finish_capture(name);
}

bool menu_nav_keydown(Menu& menu, int key) {
    if (key_means(key, Up)) {
        menu.move(-1);
    } else if (key_means(key, Down)) {
        menu.move(+1);
    } else if (key_means(key, Left)) {
        menu.adjust(-1);
    } else if (key_means(key, Right)) {
        menu.adjust(+1);
    } else if (key_means(key, Confirm)) {
        menu.activate();
    } else {
        return false;
    }
    return true;
}

void begin_capture_if_started(Menu& menu, gamepad::Gamepad& pad) {
    if (menu.capture_key.empty()) return;
    // A capture that has run out but still has its key set is not given a new deadline.
    if (menu.capture_expired()) return;
    const std::uint32_t now = menu.clock.get().ticks_ms();
    menu.capture_deadline = now + kCaptureDeadlineMs;
    pad.capture_armed = true;
    pad.capture_deadline = now + kCaptureDeadlineMs;
    // A button left from before the capture would otherwise be taken as its answer at the next
    // key-down.
    if (pad.captured) pad.captured.reset();
}

bool menu_dialog_keydown(int key, const ConfirmDialog& dialog, SettingsFlow& flow, Menu& menu,
                         gamepad::Gamepad& pad, const std::function<void()>& on_close) {
    if (menu.capture_live()) {
        capture_keydown(menu, pad, key);
        return false;
    }
    if (dialog.open) {
        flow.handle_key(dialog_key(key));
        return true;
    }
    if (key_means(key, Back)) {
        // Back leaves one screen at a time: with two on the stack the first press uncovers the
        // lower one, and the second empties the stack and runs `on_close`.
        if (!menu.stack.empty()) {
            menu.capture_key.clear();
            menu.slot = 0;
            menu.stack.pop_back();
            if (menu.stack.empty() && on_close) on_close();
        } else if (on_close) {
            on_close();
        }
        return false;
    }
    menu_nav_keydown(menu, key);
    begin_capture_if_started(menu, pad);
    return false;
}

}  // namespace quorlix::presentation
