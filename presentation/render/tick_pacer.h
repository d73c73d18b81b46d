// Pacing at the DOS timer's rate: one game tick every 65536/1193182 s (about
// 54.93 ms). At the end of each tick the pacer waits for the next deadline on
// the high-resolution counter, by sleeping and then spinning, or in the
// classic look with "vga_scan" by presenting the finished frame again on every
// display refresh until the deadline. Long stalls start a new grid instead of
// being caught up; unthrottled runs never wait. One pacer per run of a level
// or boss fight, main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>

#include "presentation/base/clock.h"

namespace quorlix::presentation {

struct RenderServices;

// One tick in counter units for a counter of `frequency` units per second.
double tick_period(std::uint64_t frequency);

// A value of SDL's high-resolution counter in milliseconds: the clock on
// which a tick's deadline reaches the sub-frame pacing.
double counter_ms(std::uint64_t count);

// Whole milliseconds to sleep before spinning up to a deadline: the time to
// 1.5 ms before it, cut to whole milliseconds; 0 when that is under 1 ms.
std::uint32_t sleep_before_deadline(double deadline, std::uint64_t now, std::uint64_t frequency);

// The re-present and the refresh rate VGA-scan pacing works through; the
// default runs on SDL, tests give their own.
// bundle: seams tests replace: the present and the display's refresh rate
struct PacerDisplay {
    // Shows the texture over the whole window and presents the renderer.
    std::function<void(SDL_Renderer*, SDL_Texture*)> present;
    // The display's refresh rate in Hz for the renderer's window; 60 when
    // empty or when it cannot be told.
    std::function<int(SDL_Renderer*)> refresh_hz;

    // Presents through the session's sharp filter and counts them with its
    // presents; the refresh rate of the renderer's display.
    static PacerDisplay sdl(RenderServices& services);
};

struct TickPacer {
    double period = 0.0;          // counter units per tick
    double deadline = 0.0;        // counter value at which the next tick is due
    std::uint64_t frequency = 0;  // counter units per second
    // Start a new grid from now at the next end of tick; set at start and by
    // the owner after an in-place display rebuild.
    bool resync = true;
    bool vga_scan = true;          // cleared for good once the refresh wait is refused
    std::uint64_t presents = 0;    // frames re-presented by VGA-scan pacing
    std::uint64_t scan_ticks = 0;  // ticks that went through VGA-scan pacing
    int refresh_hz = 0;            // read at the first VGA-scan tick
    bool unthrottled = false;      // the owner's run waits for nothing: no grid is kept
    const Clock& clock;
    PacerDisplay display;

    // The game's pacer on `pacer_clock` and SDL's display; `unthrottled_run`
    // as the run's switch says.
    TickPacer(RenderServices& services, bool unthrottled_run, const Clock& pacer_clock);
    TickPacer(const Clock& pacer_clock, PacerDisplay pacer_display);

    // The deadline of the tick being played, in milliseconds on the pacer's
    // counter: the grid's, or one period from now when the next end of tick
    // starts a new grid (start-up, a rebuild); none (infinity) in unthrottled
    // runs, which keep no grid.
    double tick_deadline_ms() const;

    // Moves the grid on by `counts` (counter units) during which the game was
    // held (a screen change, a transition).
    void hold(double counts) { deadline += counts; }

    // Called once at the end of every tick, after presenting. `tick_spent`:
    // the caller's own vsync-paced presents filled the tick up to its
    // deadline, so VGA-scan pacing does not present again; what is left of the
    // tick is waited out and the grid kept all the same. `texture`: the
    // finished frame, shown again by VGA-scan pacing.
    void end_tick(SDL_Renderer* renderer, SDL_Texture* texture, bool tick_spent, bool vga_scan_setting,
                  bool hd);

private:
    void wait_for_deadline();
    void timer_path();
    void vga_scan_path(SDL_Renderer* renderer, SDL_Texture* texture);
};

}  // namespace quorlix::presentation
