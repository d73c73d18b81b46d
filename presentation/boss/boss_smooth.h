// Smooth sub-frames of one boss tick: the fight (or a victory scene) drawn
// several times between two game ticks at rising fractions of the step, paced
// by the timer (a fixed count spaced over the tick; no waits when
// unthrottled) or by the display's vsync (as many as end by the tick's
// deadline).
#pragma once

#include <functional>

#include "presentation/level/smooth_motion.h"

namespace quorlix::presentation {

struct SmoothPacer;

// Runs the sub-frames of one tick, calling `subframe` with each fraction
// (0-1); it draws and presents. Vsync-paced sub-frames stop before one that
// would end past `deadline_ms` (on the clock's `counter_ms`). True when the
// tick was paced by vsync-paced sub-frames.
bool run_subframes(SmoothPacer& pacer, bool unthrottled, const Clock& clock, double deadline_ms,
                   const std::function<void(float)>& subframe);

}  // namespace quorlix::presentation
