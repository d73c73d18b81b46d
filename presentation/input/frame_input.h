// One platform tick's inputs: the keyboard and the controller merged, with
// the attack paced by the player's autofire mode, or the replayed inputs
// during a replay.
//
// Devices are read into a sample first, so that the merge, dead-zone and
// autofire rules are plain functions of values.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/state.h"
#include "presentation/input/gamepad.h"
#include "presentation/input/replay.h"

namespace quorlix::presentation {

// One level run's attack pacing.
struct Autofire {
    std::int32_t interval = -1;   // ticks to wait between attacks: 0, 2 or 4; -1 off
    std::int32_t held_ticks = 0;  // ticks attack has been held since the last attack ended
};

struct KeySample {
    bool left = false;
    bool right = false;
    bool up = false;
    bool down = false;
    bool attack = false;
};

struct InputSample {
    KeySample keys;
    gamepad::PadSample pad;
};

// Ticks between attacks for "fast", "medium" and "slow" (exact, case-sensitive);
// -1 for any other text.
std::int32_t autofire_interval(std::string_view mode);

// The live inputs of a sample before autofire; `attack` is "attack held".
core::FrameInputs merge_sample(const InputSample& sample, std::int32_t dead_zone);

// The tick's attack input under autofire; updates the pacing state.
std::uint8_t pace_attack(bool attack_held, std::string_view mode, Autofire& autofire,
                         const core::PlayerState& player);

InputSample read_input_sample();

// The tick's inputs for tick `frame`; clears `keep_running` once a replay has
// run 18 ticks past its last event.
core::FrameInputs gather_frame_inputs(const InputReplay& replay, std::int32_t frame,
                                      std::string_view autofire_mode, Autofire& autofire,
                                      const core::PlayerState& player, bool& keep_running);

}  // namespace quorlix::presentation
