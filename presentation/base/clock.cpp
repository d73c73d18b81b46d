/*
 * Implements the clock on SDL and the C library, with the conversion to milliseconds shared by
 * every clock.
 */
#include "presentation/base/clock.h"

#include <SDL.h>

namespace quorlix::presentation {

double Clock::counter_ms() const {
    const std::uint64_t rate = frequency();
    // The product is taken in double, so a large counter cannot wrap: 5000000 counts at 10000000
    // per second give 500 ms.
    return rate == 0 ? 0.0 : static_cast<double>(counter()) * 1000.0 / static_cast<double>(rate);
}

std::uint64_t SdlClock::counter() const {
    return SDL_GetPerformanceCounter();
}

std::uint64_t SdlClock::frequency() const {
    return SDL_GetPerformanceFrequency();
}

std::uint32_t SdlClock::ticks_ms() const {
    return SDL_GetTicks();
}

void SdlClock::delay(std::uint32_t ms) const {
    SDL_Delay(ms);
}

std::tm SdlClock::local_time() const {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

const Clock& sdl_clock() {
    static const SdlClock clock;
    return clock;
}

}  // namespace quorlix::presentation
