/*
 * Builds one tick's gameplay inputs. Between ticks, events collect in TickPresses;
 * gather_frame_inputs takes them, adds them to what the devices hold now, merges keyboard and
 * controller into one set of directions, and passes attack through the autofire pacing. During a
 * replay the recorded inputs are returned instead, and neither the devices nor the pacing state
 * are touched. Autofire counts calls, so live gathering belongs exactly once in each tick.
 */
#include "presentation/input/frame_input.h"

#include <algorithm>
#include <limits>
#include <string>

#include "presentation/input/input_devices.h"
#include "presentation/input/keys.h"

namespace quorlix::presentation {
namespace {

// A replay keeps the run going this many ticks after its last event.
constexpr std::int64_t kReplayTailTicks = 18;

bool named(const gamepad::Names& names, const char* name) {
    return name != nullptr && std::find(names.begin(), names.end(), std::string(name)) != names.end();
}

}  // namespace

void TickPresses::note(const SDL_Event& event) {
    if (event.type == SDL_KEYDOWN) {
        // Auto-repeat is not a new press; a key that stays down is seen by the tick's own sample.
        if (event.key.repeat != 0) return;
        const SDL_Scancode scancode = event.key.keysym.scancode;
        KeySample& keys = presses_.keys;
        keys.left = keys.left || devices_.keys.scancode_is(scancode, Left);
        keys.right = keys.right || devices_.keys.scancode_is(scancode, Right);
        keys.up = keys.up || devices_.keys.scancode_is(scancode, Up);
        keys.down = keys.down || devices_.keys.scancode_is(scancode, Down);
        keys.attack = keys.attack || devices_.keys.scancode_is(scancode, Attack);
        return;
    }
    if (event.type != SDL_CONTROLLERBUTTONDOWN) return;
    gamepad::PadSample& pad = presses_.pad;
    switch (event.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            pad.dpad_left = true;
            return;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            pad.dpad_right = true;
            return;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            pad.dpad_up = true;
            return;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            pad.dpad_down = true;
            return;
        default:
            break;
    }
    const gamepad::Gamepad& gamepad = devices_.pad;
    // The d-pad cases have already returned, so the modifier mutes only jump and attack here.
    if (gamepad.held(gamepad.cfg.modifier)) return;
    const char* name =
        SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(event.cbutton.button));
    pad.jump = pad.jump || named(gamepad.cfg.jump, name);
    pad.attack = pad.attack || named(gamepad.cfg.attack, name);
}

InputSample TickPresses::take() {
    const InputSample taken = presses_;
    presses_ = {};
    return taken;
}

// Merges just the fields that TickPresses::note can set; the stick, the connection flag and the
// modifier keep their live values. A latched jump or attack is therefore still muted by
// merge_sample if the modifier is down when the tick samples.
InputSample with_presses(InputSample sample, const InputSample& presses) {
    KeySample& keys = sample.keys;
    keys.left = keys.left || presses.keys.left;
    keys.right = keys.right || presses.keys.right;
    keys.up = keys.up || presses.keys.up;
    keys.down = keys.down || presses.keys.down;
    keys.attack = keys.attack || presses.keys.attack;
    gamepad::PadSample& pad = sample.pad;
    pad.dpad_left = pad.dpad_left || presses.pad.dpad_left;
    pad.dpad_right = pad.dpad_right || presses.pad.dpad_right;
    pad.dpad_up = pad.dpad_up || presses.pad.dpad_up;
    pad.dpad_down = pad.dpad_down || presses.pad.dpad_down;
    pad.jump = pad.jump || presses.pad.jump;
    pad.attack = pad.attack || presses.pad.attack;
    return sample;
}

std::int32_t autofire_interval(std::string_view mode) {
    if (mode == "fast") return 0;
    if (mode == "medium") return 2;
    if (mode == "slow") return 4;
    return -1;
}

core::FrameInputs merge_sample(const InputSample& sample, std::int32_t dead_zone) {
    // In 64 bits: a configured dead zone of INT32_MIN must not overflow when negated.
    const std::int64_t dz = dead_zone;
    const std::int64_t x = sample.pad.left_x;
    const std::int64_t y = sample.pad.left_y;
    const gamepad::PadSample& pad = sample.pad;
    const bool stick = pad.connected;
    core::FrameInputs in;
    // The comparison is strict: with a dead zone of 8000, a reading of -8000 is still at rest and
    // -8001 is left. Opposite directions may both end up set; nothing here cancels them.
    in.left = sample.keys.left || pad.dpad_left || (stick && x < -dz);
    in.right = sample.keys.right || pad.dpad_right || (stick && x > dz);
    // SDL's vertical axis grows downward, so a negative reading is up. The controller's jump
    // button feeds the same input as the up key.
    in.up = sample.keys.up || pad.dpad_up || (stick && y < -dz) || (!pad.modifier && pad.jump);
    in.down = sample.keys.down || pad.dpad_down || (stick && y > dz);
    in.attack = sample.keys.attack || (!pad.modifier && pad.attack);
    in.up2 = 0;
    return in;
}

// With "medium" (interval 2) and attack held while no attack runs, held_ticks goes 0, 1, 2 and the
// calls return 0, 0, 1. It keeps returning 1 until the player state shows an attack; that, or
// letting go, resets the count. "fast" fires on the first such tick, and with autofire off the
// held state passes straight through.
std::uint8_t pace_attack(bool attack_held, std::string_view mode, Autofire& autofire,
                         const core::PlayerState& player) {
    autofire.interval = autofire_interval(mode);
    if (autofire.interval == -1) return attack_held ? 1 : 0;
    const bool attacking = player.attack_phase != 0 || player.attack_latch != 0;
    if (!attacking && attack_held) {
        const bool fire = autofire.held_ticks >= autofire.interval;
        // The count stops at the maximum, where one more increment would be signed overflow; a
        // full count still satisfies every interval.
        if (autofire.held_ticks < std::numeric_limits<std::int32_t>::max()) ++autofire.held_ticks;
        return fire ? 1 : 0;
    }
    autofire.held_ticks = 0;
    return 0;
}

InputSample read_input_sample(const InputDevices& devices) {
    InputSample sample;
    sample.keys.left = devices.keys.held(Left);
    sample.keys.right = devices.keys.held(Right);
    sample.keys.up = devices.keys.held(Up);
    sample.keys.down = devices.keys.held(Down);
    sample.keys.attack = devices.keys.held(Attack);
    sample.pad = devices.pad.read_pad_sample();
    return sample;
}

core::FrameInputs gather_frame_inputs(const InputDevices& devices, const InputReplay& replay,
                                      std::int32_t frame, std::string_view autofire_mode, Autofire& autofire,
                                      const core::PlayerState& player, bool& keep_running,
                                      TickPresses* presses) {
    // Taken ahead of the replay branch, so presses made during a replay cannot surface in a later
    // live tick.
    const InputSample pressed = presses != nullptr ? presses->take() : InputSample{};
    if (replay.active()) {
        const std::int64_t f = frame;
        const core::FrameInputs in = replay.at(f + 1);
        // With a last event at 100, ticks up to 118 leave the flag alone and tick 119 clears it.
        // The flag is never set to true here, so a stop requested elsewhere stands.
        if (f > static_cast<std::int64_t>(replay.last_frame) + kReplayTailTicks) keep_running = false;
        return in;
    }
    core::FrameInputs in =
        merge_sample(with_presses(read_input_sample(devices), pressed), devices.pad.cfg.dead_zone);
    in.attack = pace_attack(in.attack != 0, autofire_mode, autofire, player);
    return in;
}

}  // namespace quorlix::presentation
