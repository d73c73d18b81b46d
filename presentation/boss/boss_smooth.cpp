#include "presentation/boss/boss_smooth.h"

#include <SDL.h>

#include "presentation/boss/boss_view.h"

namespace quorlix::presentation {

PaceClock boss_pace_clock() {
    return {[] { return static_cast<std::uint32_t>(SDL_GetTicks()); },
            [](std::uint32_t ms) { SDL_Delay(ms); }};
}

bool run_subframes(SmoothPacer& pacer, bool unthrottled, const PaceClock& clock,
                   const std::function<void(float)>& subframe) {
    const auto draw = [&subframe](int, float t) { subframe(t); };
    if (!pacer.vsync || unthrottled) {
        pace_timer_subframes(pacer.subframes, pacer.tick_ms, unthrottled, clock, draw);
        return false;
    }
    return pace_vsync_subframes(pacer.tick_ms, pacer.carried_ms, pacer.explicit_count, pacer.subframes, clock,
                                draw);
}

}  // namespace quorlix::presentation
