/*
 * Keeps one controller open, loads its bindings and turns its buttons into key events. SDL calls
 * event_watch with each event: triggers become presses by a threshold, buttons get their SDL name,
 * and both meet in on_input, which either completes a rebinding capture or pushes the key chosen
 * by key_for_input. Hot-plug events open and close the controller through the same watch. Gameplay
 * polls held and read_pad_sample instead. init_from_options has to run first, and shut_down
 * removes the watch before the object goes away.
 */
#include "presentation/input/gamepad.h"

#include <algorithm>
#include <cstdio>

#include "prepare/shown_text.h"
#include "presentation/base/failure.h"
#include "presentation/input/keys.h"

namespace quorlix::presentation::gamepad {

namespace {

bool contains(const Names& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string join(const Names& names) {
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty()) joined += ',';
        joined += name;
    }
    return joined;
}

}  // namespace

// Joysticks that SDL has no controller mapping for and devices that fail to open are passed over,
// so a later usable one is still found; if none opens, pad stays null. Call it only while pad is
// null, since the old handle would be overwritten without being closed.
void Gamepad::open_first_controller() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i) != SDL_TRUE) continue;
        SDL_GameController* opened = SDL_GameControllerOpen(i);
        if (opened == nullptr) continue;
        pad = opened;
        const char* name = SDL_GameControllerName(opened);
        std::printf("gamepad: %s connected\n",
                    name != nullptr ? prepare::shown_text(name).c_str() : "controller");
        std::fflush(stdout);
        return;
    }
}

void Gamepad::close_if_removed(SDL_JoystickID which) {
    if (pad == nullptr) return;
    // A removal event carries the instance ID, not a device index, so it is compared with the open
    // controller's own ID; unplugging another controller changes nothing.
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) != which) return;
    SDL_GameControllerClose(pad);
    pad = nullptr;
    std::printf("gamepad: disconnected\n");
    std::fflush(stdout);
    // Another controller may still be plugged in, and it sends no new added event, so it is looked
    // for now.
    open_first_controller();
}

namespace {

// Comes back through SDL's queue like a real key, where the key tests of the
// menus and the level loop pick it up.
void push_key(SDL_Keycode key, bool pressed) {
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = 0;
    event.key.keysym.sym = key;
    // Both codes are filled in because key_is compares key codes while KeyTable::scancode_is
    // compares scancodes.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    // Pushing runs the event watches again, but event_watch ignores key events, so this does not
    // loop. SDL's keyboard state is not changed by it, so polling for held keys does not see these
    // presses.
    SDL_PushEvent(&event);
}

bool ignored_during_capture(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return true;
        default:
            return false;
    }
}

}  // namespace

void Gamepad::on_trigger(Uint8 axis, Sint16 value) {
    std::size_t which = 0;
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) {
        which = 0;
    } else if (axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        which = 1;
    } else {
        return;
    }
    const bool pressed = value > kAxisPressed;
    // An axis reports many values during one pull, and only a change of side counts: 20000, 30000,
    // 10000 gives one press, nothing, then one release.
    if (pressed == trigger_down[which]) return;
    trigger_down[which] = pressed;
    on_input(which == 0 ? "lefttrigger" : "righttrigger", pressed);
}

void Gamepad::on_button(Uint8 button, bool pressed) {
    // A lapsed capture is dropped before the next test; otherwise a d-pad press after the deadline
    // would still be swallowed.
    if (capture_armed && capture_lapsed(capture_deadline, SDL_GetTicks())) capture_armed = false;
    // These buttons are swallowed without ending the capture, which goes on waiting for another
    // one.
    if (capture_armed && ignored_during_capture(button)) return;
    const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    if (name == nullptr) return;
    on_input(name, pressed);
}

bool capture_lapsed(std::uint32_t deadline, std::uint32_t now) {
    // The unsigned difference read as signed gives the time left even when the counter wraps:
    // deadline 5 at tick 4294967294 leaves 7, so it has not lapsed. This holds while the two are
    // less than 2^31 ms apart, about 24 days.
    return static_cast<std::int32_t>(deadline - now) <= 0;
}

bool is_input_name(const std::string& name) {
    // SDL treats the triggers as axes, so its button lookup does not know them. Other axis names,
    // such as "leftx", are refused.
    if (name == "lefttrigger" || name == "righttrigger") return true;
    return SDL_GameControllerGetButtonFromString(name.c_str()) != SDL_CONTROLLER_BUTTON_INVALID;
}

// The text is cut to two names before the test, so a good third name cannot replace a bad one. The
// result may be empty, which callers must handle.
Names valid_bindings(std::string_view text, const std::function<bool(const std::string&)>& test) {
    Names kept;
    for (std::string& name : split_binding(text)) {
        if (test(name)) kept.push_back(std::move(name));
    }
    return kept;
}

// The pointer leads into cfg, so edits through it take effect at once. Keys outside kPadSlots, the
// modifier and the combinations among them, give null.
Names* Gamepad::field_of(std::string_view config_key) {
    for (const PadSlot& slot : kPadSlots) {
        if (config_key == slot.key) return &(cfg.*slot.field);
    }
    return nullptr;
}

std::string Gamepad::binding(std::string_view config_key) const {
    for (const PadSlot& slot : kPadSlots) {
        if (config_key == slot.key) return join(cfg.*slot.field);
    }
    return {};
}

bool Gamepad::apply_binding(std::string_view config_key, std::string_view text) {
    Names* field = field_of(config_key);
    if (field == nullptr) return false;
    Names names = valid_bindings(text, is_input_name);
    // A role is never left without a button: text with no usable name, empty text included, is
    // refused and the old binding stays.
    if (names.empty()) return false;
    *field = std::move(names);
    return true;
}

void Gamepad::init_from_options(const GameOptions& options) {
    // Starts from the default bindings, so a role whose setting has no usable name keeps its
    // default.
    Config loaded;
    for (const PadSlot& slot : kPadSlots) {
        Names kept;
        for (std::string& name : split_binding(options.*slot.setting)) {
            if (is_input_name(name)) {
                kept.push_back(std::move(name));
            } else {
                report_failure("gamepad: unknown button name '%s'\n", prepare::shown_value(name).c_str());
            }
        }
        if (!kept.empty()) loaded.*slot.field = std::move(kept);
    }
    loaded.dead_zone = options.pad_deadzone;
    cfg = std::move(loaded);

    // A repeated call only reloads the bindings. After a failed start inited_ is still false, so
    // the next call tries SDL again.
    if (inited_) return;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) {
        report_failure(
            "gamepad: controllers were initialised before the button-position hint; a Switch-type "
            "pad may read by its printed labels\n");
    }
    // Bindings name positions, so SDL is told to ignore printed labels before the subsystem opens
    // a controller.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        report_failure("gamepad: init failed: %s (keyboard only)\n",
                       prepare::shown_text(SDL_GetError()).c_str());
        return;
    }
    SDL_AddEventWatch(event_watch, this);
    // A controller plugged in earlier may have been announced before the watch existed, so it is
    // opened directly.
    if (pad == nullptr) open_first_controller();
    inited_ = true;
}

Gamepad::~Gamepad() {
    shut_down();
}

void Gamepad::shut_down() {
    // Makes a second call harmless, such as the destructor's after an explicit shut_down.
    if (!inited_) return;
    // The watch goes first, so no event can reach this object while the controller is being
    // closed.
    SDL_DelEventWatch(event_watch, this);
    if (pad != nullptr) SDL_GameControllerClose(pad);
    pad = nullptr;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    context = 0;
    capture_armed = false;
    captured.reset();
    trigger_down = {false, false};
    inited_ = false;
}

bool Gamepad::held(const Names& names) const {
    if (pad == nullptr) return false;
    for (const std::string& name : names) {
        const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
        // Each name is tried as a button and then as an axis, which is how a trigger binding
        // works; one held name is enough.
        if (button != SDL_CONTROLLER_BUTTON_INVALID) {
            if (SDL_GameControllerGetButton(pad, button) != 0) return true;
            continue;
        }
        const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
        if (axis != SDL_CONTROLLER_AXIS_INVALID && SDL_GameControllerGetAxis(pad, axis) > kAxisPressed) {
            return true;
        }
    }
    return false;
}

PadSample Gamepad::read_pad_sample() const {
    PadSample sample;
    if (pad == nullptr) return sample;
    sample.connected = true;
    sample.dpad_left = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT) != 0;
    sample.dpad_right = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) != 0;
    sample.dpad_up = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP) != 0;
    sample.dpad_down = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN) != 0;
    sample.left_x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    sample.left_y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    // Jump and attack are reported even while the modifier is down; merge_sample does the muting.
    sample.modifier = held(cfg.modifier);
    sample.jump = held(cfg.jump);
    sample.attack = held(cfg.attack);
    return sample;
}

// The order of tests decides shared buttons. The d-pad always gives arrows, and in menus confirm
// wins over back and pause. In play with the default bindings, "x" alone gives no key because
// attack is polled, but with the modifier held it gives F5.
SDL_Keycode key_for_input(const Config& cfg, std::string_view name, bool in_play, bool modifier_held) {
    if (name == "dpup") return SDLK_UP;
    if (name == "dpdown") return SDLK_DOWN;
    if (name == "dpleft") return SDLK_LEFT;
    if (name == "dpright") return SDLK_RIGHT;
    // A role bound to the modifier's button never acts through events.
    if (contains(cfg.modifier, name)) return SDLK_UNKNOWN;
    if (!in_play) {
        if (contains(cfg.confirm, name)) return SDLK_RETURN;
        if (contains(cfg.back, name)) return SDLK_ESCAPE;
        if (contains(cfg.pause, name)) return SDLK_ESCAPE;
        return SDLK_UNKNOWN;
    }
    if (!modifier_held) return contains(cfg.pause, name) ? SDLK_ESCAPE : SDLK_UNKNOWN;
    if (contains(cfg.save_combo, name)) return SDLK_F6;
    if (contains(cfg.load_combo, name)) return SDLK_F9;
    if (contains(cfg.cheats_combo, name)) return SDLK_F7;
    if (contains(cfg.report_combo, name)) return SDLK_F5;
    return SDLK_UNKNOWN;
}

void Gamepad::on_input(const std::string& name, bool pressed) {
    if (capture_armed) {
        if (capture_lapsed(capture_deadline, SDL_GetTicks())) {
            capture_armed = false;
        } else {
            // A release, for instance of a button already down when the capture was armed, must
            // not be taken as the answer.
            if (!pressed) return;
            capture_armed = false;
            captured = name;
            // The key-down gives a loop reading events something to receive, while SDLK_UNKNOWN
            // keeps the captured button from also acting as its usual key.
            push_key(SDLK_UNKNOWN, true);
            return;
        }
    }
    const bool modifier_held = held(cfg.modifier);
    const SDL_Keycode key = key_for_input(cfg, name, context == 1, modifier_held);
    if (key != SDLK_UNKNOWN) push_key(key, pressed);
}

int SDLCALL Gamepad::event_watch(void* userdata, SDL_Event* event) {
    if (event == nullptr || userdata == nullptr) return 1;
    Gamepad& self = *static_cast<Gamepad*>(userdata);
    switch (event->type) {
        case SDL_CONTROLLERAXISMOTION:
            self.on_trigger(event->caxis.axis, event->caxis.value);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // While one controller is open, further ones are ignored.
            if (self.pad == nullptr) self.open_first_controller();
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            self.close_if_removed(event->cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            self.on_button(event->cbutton.button, event->type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default:
            break;
    }
    return 1;
}

}  // namespace quorlix::presentation::gamepad
