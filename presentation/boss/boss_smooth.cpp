/*
 * Draws one tick as several pictures by passing the caller's fraction callback to the timer pacer
 * or the vsync pacer.
 */
#include "presentation/boss/boss_smooth.h"

#include <SDL.h>

#include "presentation/boss/boss_view.h"
#include "presentation/render/tick_pacer.h"

namespace quorlix::presentation {

bool run_subframes(SmoothPacer& pacer, bool unthrottled, const Clock& clock, double deadline_ms,
                   const std::function<void(float)>& subframe) {
    const auto draw = [&subframe](int, float t) { subframe(t); };
    if (!pacer.vsync || unthrottled) {
        pace_timer_subframes(pacer.subframes, pacer.tick_ms, unthrottled, clock, draw);
        return false;
    }
    const VsyncTick paced = pace_vsync_subframes(deadline_ms, pacer.tick_ms, pacer.forecast, pacer.explicit_count,
                                                 pacer.subframes, clock, draw);
    // The clock is read after the last sub-frame, so the forecast gets the tick's real end to set
    // against its deadline.
    note_tick_overrun(pacer.forecast, paced, clock.counter_ms(), deadline_ms);
    return true;
}

}  // namespace quorlix::presentation
