/*
 * Holds the game to a fixed grid of tick deadlines kept in counter units. At each end of tick the
 * pacer either starts a new grid, waits on the timer, or presents the finished frame repeatedly
 * until the deadline. Each path that waits then moves the deadline on, so an early or late tick
 * does not shift the ones after it. If presents turn out not to wait for the display, the repeated
 * presenting is given up for the rest of the pacer's life and the timer takes over within the same
 * tick.
 */
#include "presentation/render/tick_pacer.h"

#include <cstdio>
#include <limits>
#include <utility>

#include "presentation/base/failure.h"
#include "presentation/render/present_output.h"
#include "presentation/render/present_pacing.h"
#include "presentation/render/texture_present.h"

namespace quorlix::presentation {

namespace {

// The last stretch before a deadline is spun, because a sleep may return late.
constexpr double kSpinSeconds = 0.0015;

// A present that returns within half a refresh period did not wait for the
// refresh: re-presenting would then spend the whole tick presenting.
double fast_present_seconds(int refresh_hz) {
    // At 60 Hz the limit is 8.33 ms. At 400 Hz half a period is 1.25 ms, so the 1.5 ms floor
    // applies.
    const double half = 0.5 / static_cast<double>(refresh_hz > 0 ? refresh_hz : 60);
    return half > kSpinSeconds ? half : kSpinSeconds;
}

}  // namespace

double counter_ms(std::uint64_t count) {
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    return frequency == 0 ? 0.0 : static_cast<double>(count) * 1000.0 / static_cast<double>(frequency);
}

double tick_period(std::uint64_t frequency) {
    // A counter of 1,000,000 units per second gives about 54,925.4 units; the fraction is kept so
    // that the grid does not drift.
    return static_cast<double>(frequency) * 65536.0 / 1193182.0;
}

std::uint32_t sleep_before_deadline(double deadline, std::uint64_t now, std::uint64_t frequency) {
    if (frequency == 0) return 0;
    const double target = deadline - kSpinSeconds * static_cast<double>(frequency);
    const double at = static_cast<double>(now);
    if (target <= at) return 0;
    // At 1,000,000 units per second, a deadline 10,000 units away leaves 8.5 ms before the spin
    // and sleeps 8; one 2,000 units away leaves 0.5 ms and sleeps 0.
    const double ms = (target - at) * 1000.0 / static_cast<double>(frequency);
    return ms >= 1.0 ? static_cast<std::uint32_t>(ms) : 0U;
}

PacerDisplay PacerDisplay::sdl(RenderServices& services) {
    PacerDisplay display;
    // Holds the services by reference, so they must outlive each copy of this display.
    display.present = [&services](SDL_Renderer* renderer, SDL_Texture* texture) {
        show_texture(services.sharp, renderer, texture, nullptr);
        SDL_RenderPresent(renderer);
        services.output.count_present();
    };
    display.refresh_hz = [](SDL_Renderer* renderer) {
        SDL_Window* window = renderer != nullptr ? SDL_RenderGetWindow(renderer) : nullptr;
        const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
        SDL_DisplayMode mode{};
        if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
            return 60;
        return mode.refresh_rate;
    };
    return display;
}

TickPacer::TickPacer(RenderServices& services, bool unthrottled_run, const Clock& pacer_clock)
    : TickPacer(pacer_clock, PacerDisplay::sdl(services)) {
    unthrottled = unthrottled_run;
}

// The clock is kept by reference and must outlive the pacer. The frequency is read first because
// the period, and then the deadline, are derived from it.
TickPacer::TickPacer(const Clock& pacer_clock, PacerDisplay pacer_display)
    : clock(pacer_clock), display(std::move(pacer_display)) {
    frequency = clock.frequency();
    period = tick_period(frequency);
    deadline = static_cast<double>(clock.counter()) + period;
}

void TickPacer::wait_for_deadline() {
    const std::uint32_t ms = sleep_before_deadline(deadline, clock.counter(), frequency);
    if (ms > 0) clock.delay(ms);
    while (static_cast<double>(clock.counter()) < deadline) {
    }
}

double TickPacer::tick_deadline_ms() const {
    if (unthrottled) return std::numeric_limits<double>::infinity();
    if (frequency == 0) return 0.0;
    const double due = resync ? static_cast<double>(clock.counter()) + period : deadline;
    return due * 1000.0 / static_cast<double>(frequency);
}

void TickPacer::timer_path() {
    // Read before the wait; the same value is used for the stall test and for the step to the next
    // deadline.
    const double now = static_cast<double>(clock.counter());
    // Missed ticks are dropped, not caught up.
    if (tick_stalled(deadline, now, period)) {
        deadline = next_tick_deadline(deadline, now, period);
        return;
    }
    wait_for_deadline();
    // On the grid started at set-up, so short delays are absorbed by the next ticks.
    deadline = next_tick_deadline(deadline, now, period);
}

void TickPacer::vga_scan_path(SDL_Renderer* renderer, SDL_Texture* texture) {
    if (refresh_hz <= 0) {
        refresh_hz = display.refresh_hz ? display.refresh_hz(renderer) : 60;
        if (refresh_hz <= 0) refresh_hz = 60;
    }
    const double fast_limit = fast_present_seconds(refresh_hz) * static_cast<double>(frequency);
    int fast_in_a_row = 0;
    while (static_cast<double>(clock.counter()) < deadline) {
        const std::uint64_t start = clock.counter();
        display.present(renderer, texture);
        ++presents;
        const double took = static_cast<double>(clock.counter() - start);
        // One present that did wait resets the count, so only three quick ones in succession end
        // this mode.
        if (took >= fast_limit) {
            fast_in_a_row = 0;
            continue;
        }
        if (++fast_in_a_row == 3) {
            // The renderer does not wait for the refresh: pace by the timer.
            vga_scan = false;
            report_failure("pacing: vsync appears refused — vga-scan off, timer pacing\n");
            break;
        }
    }
    ++scan_ticks;
    const double now = static_cast<double>(clock.counter());
    // Time is left over when the loop was broken off early. The timer path waits out the rest and
    // advances the deadline itself, so returning here keeps it from being advanced twice.
    if (now < deadline) {
        if (unthrottled) {
            deadline = now + period;
        } else {
            timer_path();
        }
        return;
    }
    deadline = next_tick_deadline(deadline, now, period);
}

void TickPacer::end_tick(SDL_Renderer* renderer, SDL_Texture* texture, bool tick_spent, bool vga_scan_setting,
                         bool hd) {
    // The flag starts out set, so the first end of tick does not wait; it only places the deadline
    // one period ahead.
    if (resync || unthrottled) {
        resync = false;
        deadline = static_cast<double>(clock.counter()) + period;
        return;
    }
    if (vga_scan_setting && !hd && vga_scan && !tick_spent) {
        vga_scan_path(renderer, texture);
    } else {
        timer_path();
    }
}

}  // namespace quorlix::presentation
