// One platform tick's inputs: the keyboard and the controller merged, with
// the attack paced by the player's autofire mode, or the replayed inputs
// during a replay.
//
// Devices are read into a sample first, so that the merge, dead-zone and
// autofire rules are plain functions of values.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string_view>

#include "core/state.h"
#include "presentation/input/gamepad.h"
#include "presentation/input/replay.h"

namespace quorlix::presentation {

struct InputDevices;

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

// The gameplay inputs pressed since the last tick's sample, from the level's
// event reads: a tap that begins and ends between two ticks leaves no held
// key or button for the sample to see, so its press is kept until the next
// sample, which counts it for one tick.
class TickPresses {
public:
    explicit TickPresses(const InputDevices& devices) : devices_(devices) {}

    // Notes a key-down (not a repeat) of the live movement and attack keys,
    // and a button-down of the controller's d-pad buttons, or of its jump and
    // attack buttons while the modifier is not held.
    void note(const SDL_Event& event);
    // The presses since the last take, as a sample; the latch is spent.
    InputSample take();

private:
    const InputDevices& devices_;
    InputSample presses_;
};

// The sample with the latched presses added to what is held.
InputSample with_presses(InputSample sample, const InputSample& presses);

// Ticks between attacks for "fast", "medium" and "slow" (exact, case-sensitive);
// -1 for any other text.
std::int32_t autofire_interval(std::string_view mode);

// The live inputs of a sample before autofire; `attack` is "attack held".
core::FrameInputs merge_sample(const InputSample& sample, std::int32_t dead_zone);

// The tick's attack input under autofire; updates the pacing state.
std::uint8_t pace_attack(bool attack_held, std::string_view mode, Autofire& autofire,
                         const core::PlayerState& player);

InputSample read_input_sample(const InputDevices& devices);

// The tick's inputs for tick `frame`; clears `keep_running` once a replay has
// run 18 ticks past its last event. Live inputs add the `presses` since the
// last tick (none: only what is held); a replay spends them unused.
core::FrameInputs gather_frame_inputs(const InputDevices& devices, const InputReplay& replay,
                                      std::int32_t frame, std::string_view autofire_mode, Autofire& autofire,
                                      const core::PlayerState& player, bool& keep_running,
                                      TickPresses* presses = nullptr);

}  // namespace quorlix::presentation
