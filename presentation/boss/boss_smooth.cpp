#include "presentation/boss/boss_smooth.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "presentation/boss/boss_view.h"
#include "presentation/level/smooth_present.h"

namespace quorlix::presentation {

SubframeClock SubframeClock::sdl() {
    return {[] { return static_cast<std::uint64_t>(SDL_GetTicks64()); },
            [](std::uint32_t ms) { SDL_Delay(ms); }};
}

bool subframe_count_configured() {
    if (std::getenv("QUORLIX_SMOOTH_SUBFRAMES") != nullptr) return true;
    const int n = smooth_present_config().subframes;
    return n >= 1 && n <= kMaxSmoothSubframes;
}

bool run_subframes(SmoothPacer& pacer, bool unthrottled, bool count_configured,
                   const std::function<void(float)>& subframe, const SubframeClock& clock) {
    const int n = pacer.subframes;
    const std::int64_t tick = pacer.tick_ms;
    if (!pacer.vsync || unthrottled) {
        for (int i = 1; i <= n; ++i) {
            const std::uint64_t start = clock.now_ms();
            subframe(std::min(1.0F, static_cast<float>(i) / static_cast<float>(n)));
            if (i == n || unthrottled) continue;
            const std::int64_t slot = tick / n;
            const std::int64_t spent = static_cast<std::int64_t>(clock.now_ms() - start);
            if (spent < slot) clock.sleep_ms(static_cast<std::uint32_t>(slot - spent));
        }
        return false;
    }
    const std::int64_t window = pacer.carried_ms < tick ? tick - pacer.carried_ms : tick;
    const std::uint64_t start = clock.now_ms();
    std::int64_t elapsed = 0;
    bool used_up = false;
    for (int presents = 1;; ++presents) {
        elapsed = static_cast<std::int64_t>(clock.now_ms() - start);
        subframe(elapsed < tick ? static_cast<float>(elapsed) / static_cast<float>(tick) : 1.0F);
        elapsed = static_cast<std::int64_t>(clock.now_ms() - start);
        if (elapsed >= window) {
            used_up = true;
            break;
        }
        if (presents >= kMaxVsyncSubframes || (count_configured && presents >= n)) break;
    }
    pacer.carried_ms = elapsed > tick ? static_cast<int>(std::min(elapsed - tick, tick)) : 0;
    return used_up;
}

}  // namespace quorlix::presentation
