/*
 * Turns the figures gathered in a `FrameStats` into at most three lines of text and prints them.
 * The interval figures come from a sorted copy of the recorded intervals; the rates divide counts
 * by the time since the first tick, each with its own idea of which time counts.
 * `frame_stats_text` builds the text without printing, and `report_frame_stats` sends it to a
 * stream when there is any. The live clocks are read while the text is built, so a later call on
 * the same statistics can give other rates.
 */
#include "presentation/diagnostics/frame_stats_report.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>

#include "presentation/render/present_output.h"

namespace quorlix::presentation {

namespace {

// 1000 / the mean of the k largest intervals; 0 when that mean is 0.
double low_fps(const std::vector<float>& sorted, std::size_t k) {
    // `sorted` must be ascending and `k` between 1 and its size: a larger `k` would wrap the
    // unsigned start index. With the two largest intervals at 20 and 30 ms and k = 2, the mean is
    // 25 ms and the result 40 fps.
    double sum = 0.0;
    for (std::size_t i = sorted.size() - k; i < sorted.size(); ++i) sum += sorted[i];
    const double mean = sum / static_cast<double>(k);
    return mean == 0.0 ? 0.0 : 1000.0 / mean;
}

std::string printf_string(const char* format, auto... args) {
    // The first pass only measures. The buffer gets one extra byte for the terminator the second
    // pass writes, and the resize drops it again. An empty result and a formatting error both come
    // back as an empty string.
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

std::string frame_stats_text(const FrameStats& stats, int level, const char* label, bool unthrottled) {
    if (!stats.enabled) return {};
    const char* sep = label != nullptr ? " " : "";
    const char* name = label != nullptr ? label : "";
    std::string out;
    if (stats.intervals.size() >= 20) {
        // The statistics are const and their intervals keep the recorded order, so the sort works
        // on a copy. `low_fps`, the percentiles and the maximum below all rely on the ascending
        // order.
        std::vector<float> sorted = stats.intervals;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        double sum = 0.0;
        for (const float v : sorted) sum += v;
        const double mean = sum / static_cast<double>(n);
        double deviation = 0.0;
        // The mean distance from the mean, not a standard deviation: intervals of 10, 20 and 30 ms
        // give (10 + 0 + 10) / 3 = 6.67 ms.
        for (const float v : sorted) deviation += std::abs(static_cast<double>(v) - mean);
        const double jitter = deviation / static_cast<double>(n);
        // Truncation would give 0 for short runs, so at least one interval is taken. With 250
        // intervals k1 is 2 (from 2.5) and k01 is 1 (raised from 0).
        const std::size_t k1 =
            std::max<std::size_t>(1, static_cast<std::size_t>(0.01 * static_cast<double>(n)));
        const std::size_t k01 =
            std::max<std::size_t>(1, static_cast<std::size_t>(0.001 * static_cast<double>(n)));
        // Picks an existing interval, rounding the index down without interpolation. With 20
        // intervals p95 gives 18.05 and p99 gives 18.81, so both read index 18.
        const auto at = [&](double p) {
            return static_cast<double>(sorted[static_cast<std::size_t>(p * static_cast<double>(n - 1))]);
        };
        out += printf_string(
            "render-stats L%d%s%s: fps=%.2f (1%%low=%.2f 0.1%%low=%.2f) frame_ms p50=%.2f p95=%.2f p99=%.2f "
            "max=%.2f jitter_mad=%.2fms samples=%zu\n",
            level, sep, name, mean == 0.0 ? 0.0 : 1000.0 / mean, low_fps(sorted, k1), low_fps(sorted, k01),
            at(0.5), at(0.95), at(0.99), static_cast<double>(sorted.back()), jitter, n);
    }
    // The division by `stats.frames` further down needs at least one frame. The interval line, if
    // made, is still returned.
    if (stats.frames == 0) return out;
    const std::uint64_t t = stats.now();
    double eff_hz = 0.0;
    // A start of 0 counts as no first tick. Requiring it to lie before `t` keeps the unsigned
    // difference from wrapping.
    if (stats.first_tick_start != 0 && stats.first_tick_start < t) {
        // Held time is taken out, so a pause does not lower the rate: 600 frames over 12000 ms
        // with 2000 ms held give 60 Hz. The floor of 1 ms keeps the divisor positive.
        eff_hz = static_cast<double>(stats.frames) * 1000.0 /
                 std::max(1.0, static_cast<double>(t - stats.first_tick_start) * stats.ms_per_count -
                                   stats.held_ms);
    }
    // The process's CPU time since the first tick as a share of one core,
    // and its presents a second.
    double cpu_pct = 0.0;
    double presents_hz = 0.0;
    if (stats.first_tick_start != 0 && stats.first_tick_start < t) {
        // Held time stays in this span, unlike the one for `eff_hz`, so presents and CPU use are
        // averaged over pauses too.
        const double wall_ms = static_cast<double>(t - stats.first_tick_start) * stats.ms_per_count;
        presents_hz =
            static_cast<double>(stats.presents_now() - stats.first_tick_presents) * 1000.0 / wall_ms;
        cpu_pct = (stats.cpu_now() - stats.first_tick_cpu) * 100.0 / wall_ms;
    }
    std::string engine;
    if (stats.first_tick_start != 0 && unthrottled && stats.first_tick_start < stats.last_tick_end) {
        // Ends at the last tick, not at the present moment, and also loses the time spent waiting
        // on presents. 1000 frames over 5000 ms, with 500 ms held and 2500 ms waited, give 500 Hz.
        // Otherwise `engine` stays empty and adds nothing to the line.
        const double span =
            static_cast<double>(stats.last_tick_end - stats.first_tick_start) * stats.ms_per_count;
        engine = printf_string(" engine_hz=%.2f",
                               static_cast<double>(stats.frames) * 1000.0 /
                                   std::max(1.0, span - stats.held_ms - stats.present_wait_total));
    }
    // The arguments must follow the format's order and types exactly, so a new figure has to go
    // into both at the same place. `present_work` is the present time without the swap, and
    // `subframes` the present calls per frame.
    out += printf_string(
        "frame-stats L%d%s%s: frames=%" PRIu64 " overruns=%" PRIu64
        "(>%.1fms) worst_work=%.2fms (present=%.2fms upscale=%.2fms/%" PRIu64
        "c) upscale_peak=%.2fms upscale_total=%.1fms present_peak=%.2fms present_total=%.1fms "
        "swap_total=%.1fms "
        "present_work=%.1fms upload_total=%.1fms present_calls=%" PRIu64
        " ov_clear=%.1fms ov_upload=%.1fms ov_blit=%.1fms ov_hash=%.1fms ov_skipped=%" PRIu64
        " dirty_partial=%" PRIu64 " dirty_calls=%" PRIu64
        " dirty_mpx=%.1f fg=%.1fms bg_copy=%.1fms scene=%.1fms glyph=%.1fms compose=%.1fms | PACING "
        "eff_hz=%.2f "
        "late_total=%.1fms late_max=%.1fms subframes=%.2f paused=%.1fms/%" PRIu64 "ticks budget=%.2fms%s\n",
        level, sep, name, stats.frames, stats.overruns, FrameStats::kBudgetMs, stats.worst_work,
        stats.worst_present, stats.worst_upscale, stats.worst_upscale_calls, stats.upscale_peak,
        stats.upscale_total, stats.present_peak, stats.present_total, stats.swap_total,
        stats.present_total - stats.swap_total, stats.upload_total, stats.present_calls_total,
        stats.overlay_clear_total, stats.overlay_upload_total, stats.overlay_blit_total,
        stats.overlay_hash_total, stats.overlay_skipped_total, stats.dirty_partial_total,
        stats.dirty_rects_total, stats.dirty_mpx_total, stats.foreground_total, stats.bg_copy_total,
        stats.scene_total, stats.glyph_total, stats.compose_total, eff_hz, stats.late_total, stats.late_max,
        static_cast<double>(stats.present_calls_total) / static_cast<double>(stats.frames), stats.held_ms,
        stats.held_ticks, FrameStats::kBudgetMs, engine.c_str());
    out += printf_string("frame-pace L%d%s%s: ticks_per_s=%.3f grid_late=%" PRIu64 "/%" PRIu64
                         " grid_late_max=%.1fms transitions=%.1fms cpu=%.1f%% presents_hz=%.1f\n",
                         level, sep, name, stats.ticks_per_second(), stats.grid_late, stats.grid_ticks,
                         stats.grid_late_max, stats.transition_total, cpu_pct, presents_hz);
    return out;
}

void report_frame_stats(const FrameStats& stats, int level, const char* label, bool unthrottled,
                        std::FILE* out) {
    const std::string text = frame_stats_text(stats, level, label, unthrottled);
    // The finished text is written as it is, so a percent sign in it is not read as a format.
    if (!text.empty()) std::fputs(text.c_str(), out);
}

}  // namespace quorlix::presentation
