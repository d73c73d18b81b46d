// Smooth sub-frames of one boss tick: the fight (or a victory scene) drawn
// several times between two game ticks at rising fractions of the step, paced
// by the timer (a fixed count spaced over the tick; no waits when
// unthrottled) or by the display's vsync (as many as fit the tick window,
// the overrun carried into the next tick).
#pragma once

#include <functional>

#include "presentation/level/smooth_motion.h"

namespace quorlix::presentation {

struct SmoothPacer;

// SDL's millisecond clock and delay.
PaceClock boss_pace_clock();

// Runs the sub-frames of one tick, calling `subframe` with each fraction
// (0-1); it draws and presents. True when vsync-paced sub-frames used the
// whole tick window up.
bool run_subframes(SmoothPacer& pacer, bool unthrottled, const PaceClock& clock,
                   const std::function<void(float)>& subframe);

}  // namespace quorlix::presentation
