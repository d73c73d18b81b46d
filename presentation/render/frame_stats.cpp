#include "presentation/render/frame_stats.h"

#include <SDL.h>

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <ctime>

#include "enhance/upscale.h"
#include "presentation/render/present_output.h"
#include "presentation/base/unthrottled.h"

namespace quorlix::presentation {

namespace {

std::uint64_t sdl_counter() {
    return SDL_GetPerformanceCounter();
}

// 1000 / the mean of the k largest intervals; 0 when that mean is 0.
double low_fps(const std::vector<float>& sorted, std::size_t k) {
    double sum = 0.0;
    for (std::size_t i = sorted.size() - k; i < sorted.size(); ++i) sum += sorted[i];
    const double mean = sum / static_cast<double>(k);
    return mean == 0.0 ? 0.0 : 1000.0 / mean;
}

std::string printf_string(const char* format, auto... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

}  // namespace

FrameStats::Timer::Timer(double* bucket, const FrameStats& stats) : bucket_(bucket), stats_(&stats) {
    if (bucket_ != nullptr) start_ = stats_->now();
}

FrameStats::Timer::~Timer() {
    if (bucket_ != nullptr) *bucket_ += static_cast<double>(stats_->now() - start_) * stats_->ms_per_count;
}

FrameStats FrameStats::from_env() {
    FrameStats stats;
    stats.enabled = std::getenv("QUORLIX_FRAME_STATS") != nullptr;
    stats.clock = sdl_counter;
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    stats.ms_per_count = frequency == 0 ? 0.0 : 1000.0 / static_cast<double>(frequency);
    return stats;
}

std::uint64_t FrameStats::now() const {
    return clock != nullptr ? clock() : sdl_counter();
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
    foreground = bg_copy = scene = glyph = compose = 0.0;
    present_calls = 0;
    overlay_skipped = 0;
    held = false;
    present_wait_at_start = g_present_wait_ms;
    enhance::g_upscale_ms = 0.0;
    enhance::g_upscale_calls = 0;
    tick_start = now();
    if (first_tick_start == 0) {
        first_tick_start = tick_start;
        first_tick_cpu = cpu_now();
        first_tick_presents = g_presents;
    }
}

void FrameStats::note_present() {
    if (!enabled) return;
    ++present_calls;
    const std::uint64_t t = now();
    if (last_present != 0 && intervals.size() < kMaxIntervals) {
        intervals.push_back(static_cast<float>(static_cast<double>(t - last_present) * ms_per_count));
    }
    last_present = t;
}

void FrameStats::end_tick() {
    if (!enabled) return;
    const std::uint64_t t = now();
    last_tick_end = t;
    const double work = static_cast<double>(t - tick_start) * ms_per_count;
    if (!held) present_wait_total += g_present_wait_ms - present_wait_at_start;
    ++frames;
    const double upscale_ms = enhance::g_upscale_ms.load();
    const std::uint64_t upscale_calls = enhance::g_upscale_calls.load();
    if (work > worst_work) {
        worst_work = work;
        worst_present = present;
        worst_upscale = upscale_ms;
        worst_upscale_calls = upscale_calls;
    }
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

void FrameStats::restart() {
    FrameStats fresh;
    fresh.clock = clock;
    fresh.cpu_clock = cpu_clock;
    fresh.ms_per_count = ms_per_count;
    fresh.enabled = enabled;
    *this = std::move(fresh);
}

std::string FrameStats::report_text(int level, const char* label) const {
    if (!enabled) return {};
    const char* sep = label != nullptr ? " " : "";
    const char* name = label != nullptr ? label : "";
    std::string out;
    if (intervals.size() >= 20) {
        std::vector<float> sorted = intervals;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        double sum = 0.0;
        for (const float v : sorted) sum += v;
        const double mean = sum / static_cast<double>(n);
        double deviation = 0.0;
        for (const float v : sorted) deviation += std::abs(static_cast<double>(v) - mean);
        const double jitter = deviation / static_cast<double>(n);
        const std::size_t k1 =
            std::max<std::size_t>(1, static_cast<std::size_t>(0.01 * static_cast<double>(n)));
        const std::size_t k01 =
            std::max<std::size_t>(1, static_cast<std::size_t>(0.001 * static_cast<double>(n)));
        const auto at = [&](double p) {
            return static_cast<double>(sorted[static_cast<std::size_t>(p * static_cast<double>(n - 1))]);
        };
        out += printf_string(
            "render-stats L%d%s%s: fps=%.2f (1%%low=%.2f 0.1%%low=%.2f) frame_ms p50=%.2f p95=%.2f p99=%.2f "
            "max=%.2f jitter_mad=%.2fms samples=%zu\n",
            level, sep, name, mean == 0.0 ? 0.0 : 1000.0 / mean, low_fps(sorted, k1), low_fps(sorted, k01),
            at(0.5), at(0.95), at(0.99), static_cast<double>(sorted.back()), jitter, n);
    }
    if (frames == 0) return out;
    const std::uint64_t t = now();
    double eff_hz = 0.0;
    if (first_tick_start != 0 && first_tick_start < t) {
        eff_hz = static_cast<double>(frames) * 1000.0 /
                 std::max(1.0, static_cast<double>(t - first_tick_start) * ms_per_count - held_ms);
    }
    // The process's CPU time since the first tick as a share of one core,
    // and its presents a second.
    double cpu_pct = 0.0;
    double presents_hz = 0.0;
    if (first_tick_start != 0 && first_tick_start < t) {
        const double wall_ms = static_cast<double>(t - first_tick_start) * ms_per_count;
        presents_hz = static_cast<double>(g_presents - first_tick_presents) * 1000.0 / wall_ms;
        cpu_pct = (cpu_now() - first_tick_cpu) * 100.0 / wall_ms;
    }
    std::string engine;
    if (first_tick_start != 0 && g_unthrottled && first_tick_start < last_tick_end) {
        const double span = static_cast<double>(last_tick_end - first_tick_start) * ms_per_count;
        engine = printf_string(" engine_hz=%.2f", static_cast<double>(frames) * 1000.0 /
                                                      std::max(1.0, span - held_ms - present_wait_total));
    }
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
        "late_total=%.1fms late_max=%.1fms subframes=%.2f paused=%.1fms/%" PRIu64
        "ticks budget=%.2fms cpu=%.1f%% presents_hz=%.1f%s\n",
        level, sep, name, frames, overruns, kBudgetMs, worst_work, worst_present, worst_upscale,
        worst_upscale_calls, upscale_peak, upscale_total, present_peak, present_total, swap_total,
        present_total - swap_total, upload_total, present_calls_total, overlay_clear_total,
        overlay_upload_total, overlay_blit_total, overlay_hash_total, overlay_skipped_total,
        dirty_partial_total, dirty_rects_total, dirty_mpx_total, foreground_total, bg_copy_total, scene_total,
        glyph_total, compose_total, eff_hz, late_total, late_max,
        static_cast<double>(present_calls_total) / static_cast<double>(frames), held_ms, held_ticks,
        kBudgetMs, cpu_pct, presents_hz, engine.c_str());
    return out;
}

void FrameStats::report(int level, const char* label, std::FILE* out) const {
    const std::string text = report_text(level, label);
    if (!text.empty()) std::fputs(text.c_str(), out);
}

}  // namespace quorlix::presentation
