// Frame statistics of one level or boss fight ("QUORLIX_FRAME_STATS", any
// value): how long each tick's work took against the DOS tick, how long
// presenting and its parts took, how much went into upscaling and how evenly
// frames reached the screen and how much of one core the process used; two
// summary lines on standard error when the level ends, and a third with the
// pace against the tick grid and the process's CPU share. Off, every
// operation returns at once.
//
// The loops open each tick, close it after presenting and report at the end;
// the presenters add their times into the per-tick buckets through `Timer`
// and call `note_present` once per presented frame. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "presentation/base/clock.h"
#include "presentation/base/dev_switches.h"
#include "presentation/render/present_output.h"

namespace quorlix::presentation {

// bundle: the clocks are SDL's unless a test sets its own; tests that count no presents lend none
class FrameStats {
public:
    // 1000 / 18.2065: the DOS tick in milliseconds.
    static constexpr double kBudgetMs = 54.925438716941756;
    static constexpr std::size_t kMaxIntervals = 200000;

    // A scoped time added to one bucket; does nothing with a null bucket.
    class Timer {
    public:
        Timer(double* bucket, const FrameStats& stats);
        ~Timer();
        Timer(const Timer&) = delete;
        Timer& operator=(const Timer&) = delete;

    private:
        double* bucket_;
        const FrameStats* stats_;
        std::uint64_t start_ = 0;
    };

    // The high-resolution counter and its milliseconds per count; both come
    // from SDL's clock unless a test sets them.
    std::reference_wrapper<const Clock> clock{sdl_clock()};
    // The process's CPU time in milliseconds, all threads; from std::clock
    // unless a test sets it.
    using CpuClock = double (*)();
    CpuClock cpu_clock = nullptr;
    double ms_per_count = 0.0;
    bool enabled = false;

    // Per-level totals.
    std::uint64_t frames = 0;
    std::uint64_t overruns = 0;
    double worst_work = 0.0;
    double worst_present = 0.0;
    double present = 0.0;  // bucket
    double worst_upscale = 0.0;
    double upscale_peak = 0.0;
    double upscale_total = 0.0;
    std::uint64_t worst_upscale_calls = 0;
    double present_peak = 0.0;
    double present_total = 0.0;
    double swap = 0.0;  // bucket
    double swap_total = 0.0;
    double present_wait_at_start = 0.0;
    double present_wait_total = 0.0;
    std::uint64_t last_tick_end = 0;
    std::uint64_t present_calls = 0;  // bucket
    std::uint64_t present_calls_total = 0;
    double upload = 0.0;  // bucket
    double upload_total = 0.0;
    double overlay_clear = 0.0;   // bucket
    double overlay_upload = 0.0;  // bucket
    double overlay_blit = 0.0;    // bucket
    double overlay_clear_total = 0.0;
    double overlay_upload_total = 0.0;
    double overlay_blit_total = 0.0;
    double overlay_hash = 0.0;  // bucket
    double overlay_hash_total = 0.0;
    std::uint64_t dirty_partial = 0;  // bucket
    std::uint64_t dirty_partial_total = 0;
    std::uint64_t dirty_rects = 0;  // bucket
    std::uint64_t dirty_rects_total = 0;
    double dirty_mpx = 0.0;  // bucket
    double dirty_mpx_total = 0.0;
    double foreground = 0.0;  // bucket
    double foreground_total = 0.0;
    double bg_copy = 0.0;  // bucket
    double bg_copy_total = 0.0;
    double scene = 0.0;  // bucket
    double scene_total = 0.0;
    double glyph = 0.0;  // bucket
    double glyph_total = 0.0;
    double compose = 0.0;  // bucket
    double compose_total = 0.0;
    std::uint64_t first_tick_start = 0;
    double first_tick_cpu = 0.0;            // the CPU clock then
    std::uint64_t first_tick_presents = 0;  // and the session's present count
    double late_total = 0.0;
    double late_max = 0.0;
    std::vector<float> intervals;  // ms between presented frames
    std::uint64_t last_present = 0;
    bool held = false;  // this tick presented a widescreen transition frame
    double held_ms = 0.0;
    std::uint64_t held_ticks = 0;
    std::uint64_t overlay_skipped = 0;  // bucket
    std::uint64_t overlay_skipped_total = 0;
    std::uint64_t tick_start = 0;

    // Against the tick grid: the time screen changes and transitions held the
    // game, the ticks that ended past their deadline, and the start of the
    // last closed tick (with the held time before it) for the tick rate.
    double transition = 0.0;  // bucket
    double transition_total = 0.0;
    double transition_before_last = 0.0;
    std::uint64_t last_closed_start = 0;
    // The rate runs from the second tick: the first pays the level's start.
    std::uint64_t rate_start = 0;
    double transition_at_rate_start = 0.0;
    std::uint64_t grid_ticks = 0;  // closed ticks that had a deadline
    std::uint64_t grid_late = 0;
    double grid_late_max = 0.0;

    // The session's presents, whose count, present time and upscale counters
    // the ticks read; none reads all as 0.
    const PresentOutput* presents = nullptr;

    // On when the "QUORLIX_FRAME_STATS" switch is; takes SDL's counter and
    // reads `presents`.
    static FrameStats from(const RenderSwitches& switches, const PresentOutput& presents);

    double present_wait_now() const { return presents != nullptr ? presents->wait_ms() : 0.0; }
    std::uint64_t presents_now() const { return presents != nullptr ? presents->presents() : 0; }

    // A bucket pointer for a `Timer`: the bucket when on, else null.
    double* bucket(double& b) { return enabled ? &b : nullptr; }

    // Opens a tick: clears the buckets, notes the present-wait counter's value
    // and the start, zeroes the upscale counters `presents` reads.
    void begin_tick();
    void note_present();
    // Closes the tick; with `deadline_ms` (its deadline on the counter, in
    // milliseconds) it is also checked against the tick grid.
    void end_tick(std::optional<double> deadline_ms = std::nullopt);
    // Ticks a second between the second and the last closed tick's start,
    // less the time the game was held; 0 with fewer than three ticks.
    double ticks_per_second() const;
    // Forgets everything measured, keeping the switch and the calibration.
    void restart();
    std::uint64_t now() const;
    double cpu_now() const;
};

}  // namespace quorlix::presentation
