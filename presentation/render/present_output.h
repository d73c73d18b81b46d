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
#include "presentation/render/image_dump.h"
#include "presentation/render/present_pacing.h"

namespace quorlix::presentation {

// A game session's presents, with the counters the frame statistics read:
// the present calls and the time spent inside them, summed for the session
// (with the gap trace's last present).
class PresentOutput {
public:
    // `upscale` is what the gap trace reads the upscales between presents
    // from: the session's upscale counters. `dumps` numbers the output dump
    // and says its failure: the session's dump numbering.
    PresentOutput(enhance::UpscaleStats& upscale, DumpNumbers& dumps) : upscale_(upscale), dumps_(dumps) {}

    // Hands the presents their switches, once at start-up: the output dump
    // folder and the gap-trace limit.
    void set_switches(const RenderSwitches& switches);

    // Under `QUORLIX_DUMP_OUTPUT` (a folder), saves what the renderer holds as
    // "out_%05d.bmp" at most once per 1/60 s, with its line in "frames.txt"
    // (a picture or line that cannot be written is said through `dumps`);
    // presents the renderer and adds the present's time to `wait_ms`; with
    // `QUORLIX_GAP_TRACE` (milliseconds) reports presents that came later than
    // that after the previous one, with the upscales between.
    void present(SDL_Renderer* renderer);

    // The cpu path's present of a window surface the program wrote itself:
    // the same dump, counters and trace as `present`, but the window is sent
    // only `rects` of its surface, or all of it with `whole`, and the refresh
    // the renderer would simulate is waited for on `refresh`.
    void present_window_rects(SDL_Renderer* renderer, SDL_Window* window, std::span<const SDL_Rect> rects,
                              bool whole, RefreshTimeline& refresh);

    // A present made without the dump and the timing (the tick pacer's
    // VGA-scan presents) still counts.
    void count_present() { ++presents_; }

    // Milliseconds spent inside the renderer's present calls so far.
    double wait_ms() const { return wait_ms_; }
    // Presents of the renderer so far.
    std::uint64_t presents() const { return presents_; }
    // The upscale counters the frame statistics and the gap trace read.
    enhance::UpscaleStats& upscale() const { return upscale_; }

private:
    template <typename Send>
    void timed_present(SDL_Renderer* renderer, Send send);
    void maybe_dump_output(SDL_Renderer* renderer);
    void trace_gap(std::uint64_t end);

    enhance::UpscaleStats& upscale_;
    DumpNumbers& dumps_;
    double wait_ms_ = 0.0;
    std::uint64_t presents_ = 0;
    OptionalText dump_folder_;
    bool dumped_ = false;
    std::uint64_t last_dump_ = 0;
    double gap_limit_ = 0.0;
    unsigned long traced_ = 0;  // presents seen by the gap trace
    std::uint64_t last_end_ = 0;
};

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
