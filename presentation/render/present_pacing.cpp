/*
 * Timing arithmetic that reads no clock: callers pass in the current time and feed back what
 * happened, and later answers build on that.
 */
#include "presentation/render/present_pacing.h"

#include <algorithm>

namespace quorlix::presentation {

bool tick_stalled(double deadline, double now, double period) {
    return now > deadline + 2.0 * period;
}

double next_tick_deadline(double deadline, double now, double period) {
    // Counting from the old deadline keeps small delays from adding up. With period 10 and
    // deadline 100, now = 115 gives 110, but now = 121 restarts at 131.
    return tick_stalled(deadline, now, period) ? now + period : deadline + period;
}

PresentForecast::PresentForecast(double refresh_ms)
    : refresh_ms_(refresh_ms > 0.0 ? refresh_ms : 1000.0 / 60.0) {}

void PresentForecast::note(double took_ms) {
    if (took_ms > kStallMs) return;
    recent_[next_slot_] = took_ms;
    next_slot_ = (next_slot_ + 1) % recent_.size();
}

double PresentForecast::next_ms() const {
    return std::max(refresh_ms_, *std::max_element(recent_.begin(), recent_.end()));
}

bool PresentForecast::fits(double now, double deadline) const {
    return now + next_ms() + spare_ms_ <= deadline;
}

void PresentForecast::note_overrun(double ms) {
    const double cap = refresh_ms_ / 2.0;
    // Spare time only grows here, up to half a refresh; a single larger overrun is ignored.
    if (ms > 0.0 && ms <= cap) spare_ms_ = std::min(cap, spare_ms_ + ms);
}

std::uint32_t RefreshTimeline::interval_for(int refresh_hz) {
    return 1000U / static_cast<std::uint32_t>(refresh_hz > 0 ? refresh_hz : 60);
}

std::uint32_t RefreshTimeline::wait_ms(std::uint32_t now) const {
    if (interval_ == 0) return 0;
    // Unsigned subtraction stays right when the millisecond counter wraps.
    const std::uint32_t elapsed = now - last_;
    return elapsed < interval_ ? interval_ - elapsed : 0;
}

void RefreshTimeline::presented(std::uint32_t now) {
    if (interval_ == 0) return;
    const std::uint32_t elapsed = now - last_;
    if (last_ == 0 || elapsed > 1000) {
        last_ = now;
    } else {
        // Advancing by whole intervals keeps the phase: at interval 16, 35 elapsed moves last_ by
        // 32.
        last_ += elapsed / interval_ * interval_;
    }
}

}  // namespace quorlix::presentation
