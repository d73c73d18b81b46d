/*
 * Paces the caveman's rise and works out the numbers of the closing fade, leaving all drawing to a
 * callback. `play_rise` walks the fixed list of heights and hands each step to one of three
 * pacings, which call back with a height and a wait. Under vsync pacing, lateness passes from step
 * to step: the overrun measured at the end of one shortens the budget of the next. The first
 * answer other than go ends the rise at once. The fade functions are pure functions of the frame
 * number, so they can be called in any order.
 */
#include "presentation/screens/win_ending_rise.h"

#include <algorithm>
#include <cmath>

#include "presentation/render/env_int.h"

namespace quorlix::presentation {

namespace {

// One vsync step: sub-frames with no wait of their own (the present waits
// for vsync) while the step's budget lasts, then the rest of the budget.
RiseStep vsync_step(int step, int from, int to, const RiseFrame& frame, const Clock& clock, int limit,
                    int& overrun) {
    const double start = clock.counter_ms();
    const int budget = vsync_step_budget_ms(overrun);
    RiseStep result = RiseStep::go;
    int drawn = 0;
    for (;;) {
        const double elapsed = clock.counter_ms() - start;
        // Testing `drawn` first ensures at least one sub-frame a step, so `result` comes from a
        // real frame.
        if (drawn > 0 && (elapsed >= budget || drawn >= limit)) break;
        // The share is taken of the full 55 ms even when the budget is shorter, so a late step may
        // stop short of `to`; the next one still starts from there.
        result = frame(step, vsync_subframe_y(from, to, elapsed), 0);
        ++drawn;
        if (result != RiseStep::go) break;
    }
    // The step keeps its length even when it drew fewer sub-frames or ended
    // the rise, so the ending's timing never depends on the refresh rate.
    const double rest = budget - (clock.counter_ms() - start);
    // The delay takes whole ms, so the rest is rounded up: 0.2 ms left waits 1 ms and the step
    // doesn't end early.
    if (rest > 0.0) clock.delay(static_cast<std::uint32_t>(std::ceil(rest)));
    overrun = vsync_step_overrun_ms(static_cast<int>(clock.counter_ms() - start));
    return result;
}

}  // namespace

std::vector<int> rise_positions() {
    std::vector<int> ys;
    ys.reserve(kRiseSteps);
    for (int y = kRiseStartY; y >= kRiseEndY; y -= kRiseStepPixels) ys.push_back(y);
    return ys;
}

int timer_subframe_y(int from, int to, int k) {
    // Multiplying before dividing makes k = 3 land exactly on `to`: 198 to 196 gives 198, 197,
    // 196.
    return from + (k * (to - from)) / kTimerSubframes;
}

double vsync_step_share(double elapsed_ms) {
    if (elapsed_ms > kRiseStepMs - 1) return 1.0;
    return elapsed_ms / kRiseStepMs;
}

int vsync_subframe_y(int from, int to, double elapsed_ms) {
    const float share = static_cast<float>(vsync_step_share(elapsed_ms));
    // From 196 to 194 after 20 ms the share is 0.36, the offset -0.73 rounds to -1, and y is 195.
    return from + static_cast<int>(std::lroundf(share * static_cast<float>(to - from)));
}

int vsync_step_budget_ms(int previous_overrun_ms) {
    // An overrun of 20 leaves 35 ms. A whole step's overrun is forgiven instead, as it would leave
    // no time at all.
    if (previous_overrun_ms >= kRiseStepMs) return kRiseStepMs;
    return kRiseStepMs - std::max(previous_overrun_ms, 0);
}

int vsync_step_overrun_ms(int duration_ms) {
    if (duration_ms < kRiseStepMs + 1) return 0;
    // A step of 130 ms is 75 late, capped to 55, which the next budget treats as a fresh start.
    return std::min(duration_ms - kRiseStepMs, kRiseStepMs);
}

int vsync_subframe_limit(bool count_switch_set, int configured_subframes) {
    if (count_switch_set || (configured_subframes >= 1 && configured_subframes <= 12))
        return kExplicitRiseSubframes;
    return kMaxRiseSubframes;
}

RiseStep play_rise(RisePacing pacing, const RiseFrame& frame, const Clock& clock, int subframe_limit) {
    const std::vector<int> ys = rise_positions();
    const int limit = std::max(subframe_limit, 1);
    // The first step thus runs from 198 to 198: the caveman stands still for its length.
    int previous = ys.front();
    int overrun = 0;
    for (int step = 0; step < static_cast<int>(ys.size()); ++step) {
        const int y = ys[static_cast<std::size_t>(step)];
        RiseStep result = RiseStep::go;
        switch (pacing) {
            case RisePacing::classic:
                result = frame(step, y, kRiseStepMs);
                break;
            case RisePacing::timer:
                for (int k = 1; k <= kTimerSubframes && result == RiseStep::go; ++k)
                    result = frame(step, timer_subframe_y(previous, y, k), kTimerSubframeMs);
                break;
            case RisePacing::vsync:
                result = vsync_step(step, previous, y, frame, clock, limit, overrun);
                break;
        }
        if (result != RiseStep::go) return result;
        previous = y;
    }
    return RiseStep::go;
}

double ending_fade_darkness(int i) {
    return static_cast<double>(i) / (kEndingFadeFrames - 1);
}

float ending_fade_gain(int i) {
    return static_cast<float>(std::clamp(1.0 - ending_fade_darkness(i), 0.0, 1.0));
}

int ending_fade_deadline_ms(int i) {
    // Deadlines count from the start of the fade, so rounding doesn't add up: 55, 111, and 3055
    // for frame 54.
    return (i * 1000 + 1000) / kEndingFadeRate;
}

int ending_switch_value(const char* text, int fallback) {
    return parse_env_int(text, fallback);
}

}  // namespace quorlix::presentation
