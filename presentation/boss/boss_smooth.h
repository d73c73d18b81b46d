// Smooth sub-frames of one boss tick: the fight (or a victory scene) drawn
// several times between two game ticks at rising fractions of the step.
//
// Fixed mode draws the configured number of sub-frames at i/n and spaces them
// over the tick with short sleeps (none when unthrottled). Vsync mode draws
// as many as the display's refreshes allow within the tick window (the tick
// less what the previous tick ran over), at the fraction of the tick that has
// passed, and carries any overrun into the next tick.
#pragma once

#include <cstdint>
#include <functional>

namespace quorlix::presentation {

struct SmoothPacer;

// The clock the sub-frames are paced with; the default runs on SDL.
struct SubframeClock {
    std::function<std::uint64_t()> now_ms;
    std::function<void(std::uint32_t)> sleep_ms;
    static SubframeClock sdl();
};

// At most this many vsync-paced sub-frames per tick.
inline constexpr int kMaxVsyncSubframes = 64;

// Whether a sub-frame count was asked for (`QUORLIX_SMOOTH_SUBFRAMES` set, or
// a configured count of 1-12); vsync mode then stops after that many.
bool subframe_count_configured();

// Runs the sub-frames of one tick, calling `subframe` with each fraction
// (0-1); it draws and presents. Returns true when vsync-paced sub-frames used
// the whole tick window up. Updates the pacer's carried overrun.
bool run_subframes(SmoothPacer& pacer, bool unthrottled, bool count_configured,
                   const std::function<void(float)>& subframe, const SubframeClock& clock);

}  // namespace quorlix::presentation
