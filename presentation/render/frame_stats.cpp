/*
 * Times the ticks of a loop and folds each one into running totals. begin_tick clears the per-tick
 * buckets and records the starting counter values, Timer scopes and note_present add to buckets
 * while the tick runs, and end_tick moves them into the totals, so time booked between end_tick
 * and the next begin_tick is lost. ticks_per_second works only from values that end_tick saved.
 * With enabled false, the tick calls return before reading a clock.
 */
#include "presentation/render/frame_stats.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <ctime>

#include "enhance/upscale.h"
#include "presentation/render/present_output.h"

namespace quorlix::presentation {

// Keeps both pointers until destruction, so the bucket and the stats must outlive the timer. A
// null bucket also spares the clock reads.
FrameStats::Timer::Timer(double* bucket, const FrameStats& stats) : bucket_(bucket), stats_(&stats) {
    if (bucket_ != nullptr) start_ = stats_->now();
}

FrameStats::Timer::~Timer() {
    if (bucket_ != nullptr) *bucket_ += static_cast<double>(stats_->now() - start_) * stats_->ms_per_count;
}

FrameStats FrameStats::from(const RenderSwitches& switches, const PresentOutput& presents) {
    FrameStats stats;
    stats.presents = &presents;
    stats.enabled = switches.frame_stats;
    const std::uint64_t frequency = stats.clock.get().frequency();
    // A frequency of 10,000,000 gives 0.0001 ms per count; a frequency of 0 makes measured times 0
    // instead of dividing by zero.
    stats.ms_per_count = frequency == 0 ? 0.0 : 1000.0 / static_cast<double>(frequency);
    return stats;
}

std::uint64_t FrameStats::now() const {
    return clock.get().counter();
}

double FrameStats::cpu_now() const {
    if (cpu_clock != nullptr) return cpu_clock();
    return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

void FrameStats::begin_tick() {
    if (!enabled) return;
    present = swap = upload = 0.0;
    overlay_clear = overlay_upload = overlay_blit = overlay_hash = 0.0;
    dirty_partial = dirty_rects = 0;
    dirty_mpx = 0.0;
    foreground = bg_copy = scene = glyph = compose = transition = 0.0;
    present_calls = 0;
    overlay_skipped = 0;
    held = false;
    present_wait_at_start = present_wait_now();
    if (presents != nullptr) presents->upscale().zero();
    tick_start = now();
    // Zero marks that no tick has begun yet, so these baselines are taken once and again after
    // restart.
    if (first_tick_start == 0) {
        first_tick_start = tick_start;
        first_tick_cpu = cpu_now();
        first_tick_presents = presents_now();
    }
}

void FrameStats::note_present() {
    if (!enabled) return;
    ++present_calls;
    const std::uint64_t t = now();
    // begin_tick leaves last_present alone, so an interval may span ticks. The first present has
    // no predecessor and stores nothing; once the list is full, presents are still counted.
    if (last_present != 0 && intervals.size() < kMaxIntervals) {
        intervals.push_back(static_cast<float>(static_cast<double>(t - last_present) * ms_per_count));
    }
    last_present = t;
}

void FrameStats::end_tick(std::optional<double> deadline_ms) {
    if (!enabled) return;
    const std::uint64_t t = now();
    last_tick_end = t;
    if (deadline_ms) {
        ++grid_ticks;
        const double late = static_cast<double>(t) * ms_per_count - *deadline_ms;
        if (late > 0.0) {
            ++grid_late;
            grid_late_max = std::max(grid_late_max, late);
        }
    }
    last_closed_start = tick_start;
    // Taken before this tick's transition is added below, so it covers only the ticks before the
    // one now closing.
    transition_before_last = transition_total;
    if (frames == 1) {  // the second tick closes (counted below)
        rate_start = tick_start;
        transition_at_rate_start = transition_total;
    }
    transition_total += transition;
    const double work = static_cast<double>(t - tick_start) * ms_per_count;
    // The wait counter is not reset per tick, hence the difference from its value at the start.
    if (!held) present_wait_total += present_wait_now() - present_wait_at_start;
    ++frames;
    const double upscale_ms = presents != nullptr ? presents->upscale().milliseconds() : 0.0;
    const std::uint64_t upscale_calls = presents != nullptr ? presents->upscale().calls() : 0;
    if (work > worst_work) {
        worst_work = work;
        worst_present = present;
        worst_upscale = upscale_ms;
        worst_upscale_calls = upscale_calls;
    }
    // A held tick never counts as an overrun, though it can still be the worst tick above.
    // Otherwise a 60 ms tick adds about 5.07 ms to late_total.
    if (held) {
        ++held_ticks;
        held_ms += present;
    } else if (work > kBudgetMs) {
        ++overruns;
        late_total += work - kBudgetMs;
        late_max = std::max(late_max, work - kBudgetMs);
    }
    upscale_total += upscale_ms;
    upscale_peak = std::max(upscale_peak, upscale_ms);
    present_total += present;
    present_peak = std::max(present_peak, present);
    swap_total += swap;
    upload_total += upload;
    overlay_clear_total += overlay_clear;
    overlay_upload_total += overlay_upload;
    overlay_blit_total += overlay_blit;
    overlay_hash_total += overlay_hash;
    dirty_partial_total += dirty_partial;
    dirty_rects_total += dirty_rects;
    dirty_mpx_total += dirty_mpx;
    foreground_total += foreground;
    bg_copy_total += bg_copy;
    scene_total += scene;
    glyph_total += glyph;
    compose_total += compose;
    overlay_skipped_total += overlay_skipped;
    present_calls_total += present_calls;
}

double FrameStats::ticks_per_second() const {
    if (frames < 3 || last_closed_start <= rate_start) return 0.0;
    // Five closed ticks have three gaps between the second and fifth starts: over 165 ms with
    // nothing held, that is 3 * 1000 / 165, about 18.2.
    const double span = static_cast<double>(last_closed_start - rate_start) * ms_per_count -
                        (transition_before_last - transition_at_rate_start);
    return span > 0.0 ? static_cast<double>(frames - 2) * 1000.0 / span : 0.0;
}

void FrameStats::restart() {
    FrameStats fresh;
    fresh.clock = clock;
    fresh.cpu_clock = cpu_clock;
    fresh.ms_per_count = ms_per_count;
    fresh.enabled = enabled;
    fresh.presents = presents;
    *this = std::move(fresh);
}

}  // namespace quorlix::presentation
