// Keeping a tick's presents on the DOS timer's grid, without SDL. The tick
// deadlines stay on one absolute grid (one period apart from the first), so
// a tick that finishes early gives its slack back to the next instead of
// shifting every later tick; only a stall of more than two periods starts a
// new grid. Presents paced by the display's refresh stop before one that is
// expected to end past the tick's deadline.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorlix::presentation {

// True when a tick due at `deadline` is seen at `now` more than two periods
// late: the missed ticks are dropped, not caught up.
bool tick_stalled(double deadline, double now, double period);

// The deadline after `deadline` for a tick seen ending at `now`: the next
// point of the grid, or after a stall one period after now.
double next_tick_deadline(double deadline, double now, double period);

// How long the next present is expected to take, from the durations of the
// last presents (drawing included, the wait for the refresh included): at
// least one refresh period, and as long as the longest of the last
// `kRemembered`, so that one that missed a refresh is not forgotten at once.
// A present that took longer than a whole tick paid for a one-off stall (a
// new screen's upscale, a moment without the CPU), not for presenting: it
// does not thin out the next ticks' presents.
//
// A refresh waited for by sleeping (the software renderer's simulated one,
// the cpu path's timeline) wakes a little late, by an amount that varies from
// one present to the next, and a duration measured from one late wake to the
// next does not show it; nor do the durations show the tick's own work after
// its last present. So a tick whose last present was expected to fit can end
// a few milliseconds past its deadline. Such an overrun is added to a spare
// that later presents must leave before the deadline.
class PresentForecast {
public:
    static constexpr std::size_t kRemembered = 8;
    static constexpr double kStallMs = 65536.0 * 1000.0 / 1193182.0;  // one tick

    explicit PresentForecast(double refresh_ms = 1000.0 / 60.0);

    void note(double took_ms);
    double next_ms() const;
    // Whether a present started at `now` is expected to end by `deadline`
    // (both in milliseconds on one clock).
    bool fits(double now, double deadline) const;
    // The tick, whose last present the forecast let through, ended `ms` past
    // the deadline with the spare it had: that much more is spared from then
    // on, up to half a refresh in all. An overrun of more than half a refresh
    // is a missed refresh or a stall, which the durations already tell.
    void note_overrun(double ms);
    double spare_ms() const { return spare_ms_; }

private:
    double refresh_ms_;
    double spare_ms_ = 0.0;
    std::array<double, kRemembered> recent_{};
    std::size_t next_slot_ = 0;
};

// The refresh that SDL's software renderer only simulates once vsync is
// switched on: a present waits for the next point of a timeline of whole
// milliseconds (1000 / the display's refresh rate, 60 Hz when it reports
// none), and a second without presents restarts the timeline. The cpu path
// that sends the window its changed rectangles itself keeps the same
// timeline, so the sub-frames are paced as through the renderer.
class RefreshTimeline {
public:
    static std::uint32_t interval_for(int refresh_hz);

    // Interval 0: no waiting.
    explicit RefreshTimeline(std::uint32_t interval_ms = 0) : interval_(interval_ms) {}

    // How long a present finished at `now` (milliseconds) waits.
    std::uint32_t wait_ms(std::uint32_t now) const;
    // Moves the timeline on after the wait, with `now` read after it.
    void presented(std::uint32_t now);

private:
    std::uint32_t interval_;
    std::uint32_t last_ = 0;
};

}  // namespace quorlix::presentation
