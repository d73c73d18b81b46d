#include "presentation/boss/boss_smooth.h"

#include <SDL.h>

#include "presentation/boss/boss_view.h"
#include "presentation/render/tick_pacer.h"

namespace quorlix::presentation {

PaceClock boss_pace_clock() {
    return {[] { return static_cast<std::uint32_t>(SDL_GetTicks()); },
            [](std::uint32_t ms) { SDL_Delay(ms); }, [] { return counter_ms(SDL_GetPerformanceCounter()); }};
}

bool run_subframes(SmoothPacer& pacer, bool unthrottled, const PaceClock& clock, double deadline_ms,
                   const std::function<void(float)>& subframe) {
    const auto draw = [&subframe](int, float t) { subframe(t); };
    if (!pacer.vsync || unthrottled) {
        pace_timer_subframes(pacer.subframes, pacer.tick_ms, unthrottled, clock, draw);
        return false;
    }
    const VsyncTick paced = pace_vsync_subframes(deadline_ms, pacer.tick_ms, pacer.forecast, pacer.explicit_count,
                                                 pacer.subframes, clock, draw);
    note_tick_overrun(pacer.forecast, paced, clock.precise(), deadline_ms);
    return true;
}

}  // namespace quorlix::presentation
