#include "presentation/input/frame_input.h"

#include <limits>

#include "presentation/input/keys.h"

namespace quorlix::presentation {
namespace {

// A replay keeps the run going this many ticks after its last event.
constexpr std::int64_t kReplayTailTicks = 18;

}  // namespace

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
    in.left = sample.keys.left || pad.dpad_left || (stick && x < -dz);
    in.right = sample.keys.right || pad.dpad_right || (stick && x > dz);
    in.up = sample.keys.up || pad.dpad_up || (stick && y < -dz) || (!pad.modifier && pad.jump);
    in.down = sample.keys.down || pad.dpad_down || (stick && y > dz);
    in.attack = sample.keys.attack || (!pad.modifier && pad.attack);
    in.up2 = 0;
    return in;
}

std::uint8_t pace_attack(bool attack_held, std::string_view mode, Autofire& autofire,
                         const core::PlayerState& player) {
    autofire.interval = autofire_interval(mode);
    if (autofire.interval == -1) return attack_held ? 1 : 0;
    const bool attacking = player.attack_phase != 0 || player.attack_latch != 0;
    if (!attacking && attack_held) {
        const bool fire = autofire.held_ticks >= autofire.interval;
        if (autofire.held_ticks < std::numeric_limits<std::int32_t>::max()) ++autofire.held_ticks;
        return fire ? 1 : 0;
    }
    autofire.held_ticks = 0;
    return 0;
}

InputSample read_input_sample() {
    InputSample sample;
    sample.keys.left = key_held(Left);
    sample.keys.right = key_held(Right);
    sample.keys.up = key_held(Up);
    sample.keys.down = key_held(Down);
    sample.keys.attack = key_held(Attack);
    sample.pad = gamepad::read_pad_sample();
    return sample;
}

core::FrameInputs gather_frame_inputs(const InputReplay& replay, std::int32_t frame,
                                      std::string_view autofire_mode, Autofire& autofire,
                                      const core::PlayerState& player, bool& keep_running) {
    if (replay.active()) {
        const std::int64_t f = frame;
        const core::FrameInputs in = replay.at(f + 1);
        if (f > static_cast<std::int64_t>(replay.last_frame) + kReplayTailTicks) keep_running = false;
        return in;
    }
    core::FrameInputs in = merge_sample(read_input_sample(), gamepad::g_cfg.dead_zone);
    in.attack = pace_attack(in.attack != 0, autofire_mode, autofire, player);
    return in;
}

}  // namespace quorlix::presentation
