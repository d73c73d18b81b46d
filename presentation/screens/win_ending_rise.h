// The arithmetic of the win ending without SDL: the caveman's rise from the
// bottom edge in 63 steps of 2 pixels, its three pacings (one frame a step,
// three timer sub-frames a step, or vsync-paced sub-frames within a 55 ms
// budget), the final fade's darkness, music gain and deadlines, and the
// developer switches' values.
#pragma once

#include <functional>
#include <vector>

#include "presentation/base/clock.h"

namespace quorlix::presentation {

inline constexpr int kRiseStartY = 198;
inline constexpr int kRiseEndY = 74;
inline constexpr int kRiseStepPixels = 2;
inline constexpr int kRiseSteps = (kRiseStartY - kRiseEndY) / kRiseStepPixels + 1;  // 63
inline constexpr int kRiseStepMs = 55;
inline constexpr int kTimerSubframes = 3;
inline constexpr int kTimerSubframeMs = 18;
inline constexpr int kExplicitRiseSubframes = 3;
inline constexpr int kMaxRiseSubframes = 64;
inline constexpr int kEndingFadeFrames = 55;
inline constexpr int kEndingFadeRate = 18;  // frames per second

enum class RisePacing { classic, timer, vsync };

// What one frame of the rise reports: go on, skip the rest of the rise (the
// back key or the skip switch), or stop the ending (the window was closed
// or the screenshot was taken).
enum class RiseStep { go = 0, skip = 1, stop = 2 };

// The caveman's y at each step: 198, 196, ..., 74.
std::vector<int> rise_positions();

// Timer sub-frame k (1..3) between the previous position and the new one,
// rounded toward zero.
int timer_subframe_y(int from, int to, int k);

// The share of a vsync step done after `elapsed_ms`: elapsed / 55, or 1 once
// more than 54 ms have passed.
double vsync_step_share(double elapsed_ms);
// The vsync sub-frame's y: from + lroundf(share * (to - from)).
int vsync_subframe_y(int from, int to, double elapsed_ms);
// A step's time: 55 ms less the previous step's overrun, or all 55 ms when
// that overrun is 55 or more.
int vsync_step_budget_ms(int previous_overrun_ms);
// What a step of that many whole ms carries into the next: 0 below 56 ms,
// else its time past 55 ms, at most 55.
int vsync_step_overrun_ms(int duration_ms);
// Sub-frames a vsync step may draw: 3 when a count was given (the
// environment switch, or a configured count of 1..12), else 64.
int vsync_subframe_limit(bool count_switch_set, int configured_subframes);

// Draws one frame of the rise: the step counter (0 for the first step), the
// caveman's y and the wait after presenting, in ms (0: none).
using RiseFrame = std::function<RiseStep(int step, int y, int delay_ms)>;

// Plays the rise with the pacing: every frame through `frame`, until the last
// step or the first frame that does not say go, whose answer is returned
// (go when the rise completed). `subframe_limit` bounds vsync sub-frames.
RiseStep play_rise(RisePacing pacing, const RiseFrame& frame, const Clock& clock, int subframe_limit);

// The fade's darkness at frame i of 0..54: i / 54.
double ending_fade_darkness(int i);
// The music fade gain at frame i: 1 - i / 54 kept within 0..1.
float ending_fade_gain(int i);
// When frame i's wait ends, in ms after the fade began: (i * 1000 + 1000) / 18.
int ending_fade_deadline_ms(int i);

// A step switch's value: the text as a whole base-10 int (trailing blanks
// allowed), else `fallback` (unset, empty, other text, overflow).
int ending_switch_value(const char* text, int fallback);

}  // namespace quorlix::presentation
