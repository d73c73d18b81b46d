// The one place where the program presents the renderer, with the developer
// dumps of the presented output and the present-gap trace. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "enhance/upscale.h"
#include "presentation/base/dev_switches.h"
#include "presentation/render/present_pacing.h"

namespace quorlix::presentation {

// Milliseconds spent inside the renderer's present calls, summed for the
// process; read by the frame statistics and the level loops.
inline double g_present_wait_ms = 0.0;
// Presents of the renderer, counted for the process (the tick pacer's
// VGA-scan presents too); read by the frame statistics.
inline std::uint64_t g_presents = 0;

// Hands the presents their switches, once at start-up: the output dump
// folder and the gap-trace limit, which stay with the present counters.
void set_present_output_switches(const RenderSwitches& switches);

// Under `QUORLIX_DUMP_OUTPUT` (a folder), saves what the renderer holds as
// "out_%05d.bmp" at most once per 1/60 s, with its line in "frames.txt";
// presents the renderer and adds the present's time to `g_present_wait_ms`;
// with `QUORLIX_GAP_TRACE` (milliseconds) reports presents that came later
// than that after the previous one, with the upscales between.
void present_output(SDL_Renderer* renderer);

// The cpu path's present of a window surface the program wrote itself: the
// same dump, counters and trace as `present_output`, but the window is sent
// only `rects` of its surface, or all of it with `whole`, and the refresh the
// renderer would simulate is waited for on `refresh`.
void present_window_rects(SDL_Renderer* renderer, SDL_Window* window, std::span<const SDL_Rect> rects,
                          bool whole, RefreshTimeline& refresh);

// Whether the next output dump is due: none made yet, or at least 1/60 s of
// counter time since the last one.
bool output_dump_due(bool dumped_before, std::uint64_t now, std::uint64_t last, std::uint64_t frequency);

// The gap-trace limit from its switch text: a whole decimal number of
// milliseconds; missing, empty or anything else is 0 (off).
double parse_gap_limit(const char* text);

// One gap-trace report line, line feed included: the present number, the gap,
// the summed upscale time, and each upscale of at least 1 ms or 4000 pixels.
std::string gap_trace_line(unsigned long present, double gap_ms,
                           const std::vector<enhance::UpscaleCall>& calls);

}  // namespace quorlix::presentation
