// The arithmetic of smooth motion, without SDL: how many sub-frames a tick
// gets, where the moving things are drawn in each, how the sub-frames are
// paced by a timer or by vsync.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/state.h"
#include "presentation/base/clock.h"
#include "presentation/render/present_pacing.h"

namespace quorlix::presentation {

// Sub-frames per tick: a requested count of 1 to 12 as it is; anything else
// 5 when the refresh rate over 18 rounds (halves away from zero) to 5 or
// more, else 4.
int subframe_count(int requested, int refresh_hz);

// What the view's construction decides about sub-frames and their pacing.
struct SubframeSetup {
    int count = 4;
    bool explicit_count = false;  // asked for, not taken from the refresh rate
    bool vsync = false;
};

// The sub-frame count from "QUORLIX_SMOOTH_SUBFRAMES" (a whole number; any
// other text counts as unset) or else the configured count, and the refresh.
SubframeSetup subframe_setup(const char* env_value, int configured, int refresh_hz);

// The display's refresh rate, 60 when unknown (0 or a failed query).
int refresh_or_default(std::optional<int> reported);

// previous + d * t rounded half away from zero (d = current - previous, the
// product in double precision).
std::int32_t lerp_int(std::int32_t previous, std::int32_t current, float t);
// previous + d * t in single precision.
float lerp_float(std::int32_t previous, std::int32_t current, float t);

// The end-of-tick positions a tick's sub-frames are placed towards. The tick
// renderer places them in its own copy of the state.
struct LogicPositions {
    struct Ent {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t track_y = 0;
        std::int32_t carry_x = 0;
        std::int32_t carry_y = 0;
        std::int32_t lift = 0;
    };
    struct Pair {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    core::PlayerState player;
    std::vector<Ent> entities;
    Pair hazard;
    Pair fireball;
    Pair glider;
    Pair lost_glider;
    std::array<Pair, 10> popups{};

    static LogicPositions capture(const core::SystemsState& state);
};

// Places every moving thing of `state` (a sub-frame's copy of the game
// state) at fraction t of the tick, from the state's start-of-tick copies to
// the end positions in `end`: the int fields and the float copies the
// renderers read in smooth mode. A group that moved more than 16 pixels on an
// axis, or any group while `snap` is set, is placed at its end. The player's
// floats go to `player_fx`, `player_fy`.
void interpolate_positions(core::SystemsState& state, const LogicPositions& end, float t, bool snap,
                           float& player_fx, float& player_fy);

// Draws sub-frame i (1 to n) at t = i / n, waiting between two so that each
// starts at least frame_ms / n after the previous one (no waits unthrottled,
// none after the last).
void pace_timer_subframes(int subframes, int frame_ms, bool unthrottled, const Clock& clock,
                          const std::function<void(int, float)>& draw);

// What the vsync-paced sub-frames of one tick did.
struct VsyncTick {
    int presents = 0;
    bool late = false;  // the last present ended past the tick's deadline
};

// At the end of a vsync-paced tick's work (`now`): an overrun of the
// deadline after presents the forecast let through (all but the first, which
// is made whatever it costs) teaches the forecast its spare.
void note_tick_overrun(PresentForecast& forecast, const VsyncTick& tick, double now, double deadline_ms);

// Draws sub-frames paced by the renderer's vsync (each draw presents and
// waits) as long as the next present is expected to end by the tick's
// deadline (`deadline_ms` on the clock's `counter_ms`): at least one, at most
// 64, or at most `subframes` when the count was given explicitly. Each
// present's duration goes into `forecast`, which carries over to the next
// ticks. Sub-frame i is drawn at the share of `frame_ms` passed since the
// first began.
VsyncTick pace_vsync_subframes(double deadline_ms, int frame_ms, PresentForecast& forecast,
                               bool explicit_count, int subframes, const Clock& clock,
                               const std::function<void(int, float)>& draw);

}  // namespace quorlix::presentation
