/*
 * Turns the developer switches into a level's settings and produces its diagnostics. LevelDiag
 * copies the switches first, since its constructor then needs the draw-log path from them; its
 * destructor finishes that file. The performance averages and pace lines are worked out from
 * millisecond times.
 */
#include "presentation/level/level_hooks.h"

#include <SDL.h>

#include <cstdio>
#include <system_error>

#include "prepare/file_write.h"
#include "presentation/base/failure.h"

namespace quorlix::presentation {

LevelHooks LevelHooks::from(const PlaySwitches& switches) {
    LevelHooks hooks;
    hooks.force_level_complete = switches.force_level_complete.value_or(hooks.force_level_complete);
    hooks.smooth_frames = switches.smooth_frames.value_or(hooks.smooth_frames);
    hooks.bubble_trace = switches.bubble_trace;
    hooks.pace_trace = switches.pace_trace;
    hooks.perf_log = switches.perf_log;
    hooks.pause_shot = switches.pause_shot;
    hooks.pause_screen = switches.pause_screen;
    hooks.draw_log = switches.draw_log;
    return hooks;
}

bool PerfFigures::add_turn(std::uint32_t now) {
    // Unsigned subtraction keeps the interval right when the millisecond counter wraps. Thirty
    // turns adding up to 600 ms average 20 ms, which gives 50 fps.
    interval_sum += now - last_turn_ms;
    last_turn_ms = now;
    if (++turns < 30) return false;
    const double interval = static_cast<double>(interval_sum) / turns;
    fps = interval > 0.0 ? 1000.0 / interval : 0.0;
    work_ms = static_cast<double>(work_sum) / turns;
    interval_sum = 0;
    work_sum = 0;
    turns = 0;
    return true;
}

namespace {

void say_draw_log_failed(RunOutputs* run, const std::string& path, const std::string& reason) {
    say_output_failed(run, kDrawLogFailure, path, reason);
}

}  // namespace

LevelDiag::LevelDiag(const PlaySwitches& switches, RunOutputs* run)
    : hooks(LevelHooks::from(switches)), run_(run) {
    if (!hooks.draw_log) return;
    if (const std::error_code error =
            draw_log_file.open(*hooks.draw_log, run_ != nullptr ? &run_->staged : nullptr))
        say_draw_log_failed(run_, *hooks.draw_log, prepare::write_failure_reason(error, *hooks.draw_log));
}

LevelDiag::~LevelDiag() {
    std::error_code error;
    // Finishing is tried only on a log that was opened, so a failed open is not reported twice. A
    // failure here is reported, as a destructor has no result to return.
    if (draw_log_file && !draw_log_file.finish(&error))
        say_draw_log_failed(run_, *hooks.draw_log, prepare::write_failure_reason(error, *hooks.draw_log));
}

std::string pace_line(int sub, std::uint32_t now_ms, std::optional<std::uint32_t>& last_ms) {
    const std::uint32_t dt = last_ms ? now_ms - *last_ms : 0;
    last_ms = now_ms;
    char line[64];
    std::snprintf(line, sizeof line, "[PACE] sub=%d dt=%u\n", sub, dt);
    return line;
}

void LevelDiag::trace_pace(int sub) const {
    if (!hooks.pace_trace) return;
    // With a session record, the first line of a new level measures from the last line of the one
    // before; otherwise each LevelDiag starts again at 0.
    std::optional<std::uint32_t>& last_ms = run_ != nullptr ? run_->last_pace_ms : own_pace_ms_;
    std::fputs(pace_line(sub, SDL_GetTicks(), last_ms).c_str(), stderr);
}

}  // namespace quorlix::presentation
