#include "presentation/level/level_hooks.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "formats/whole_number.h"

namespace quorlix::presentation {

namespace {

bool present(const char* name) {
    return std::getenv(name) != nullptr;
}

std::optional<std::string> text(const char* name) {
    if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

}  // namespace

LevelHooks LevelHooks::from_env() {
    LevelHooks hooks;
    hooks.force_level_complete =
        formats::env_whole_number("QUORLIX_FORCE_LEVEL_COMPLETE").value_or(hooks.force_level_complete);
    hooks.smooth_frames = formats::env_whole_number("QUORLIX_SMOOTH_FRAMES").value_or(hooks.smooth_frames);
    hooks.bubble_trace = present("QUORLIX_BUBBLE_TRACE");
    hooks.pace_trace = present("QUORLIX_PACE_TRACE");
    hooks.perf_log = present("QUORLIX_PERF_LOG");
    hooks.pause_shot = text("QUORLIX_PAUSE_SHOT");
    hooks.pause_screen = text("QUORLIX_PAUSE_SCREEN");
    hooks.draw_log = text("QUORLIX_DRAW_LOG");
    return hooks;
}

bool PerfFigures::add_turn(std::uint32_t now) {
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

LevelDiag::LevelDiag() : hooks(LevelHooks::from_env()) {
    if (hooks.draw_log) draw_log_file.reset(std::fopen(hooks.draw_log->c_str(), "w"));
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
    // One time for the process, so the gaps run on across levels.
    static std::optional<std::uint32_t> last_ms;
    std::fputs(pace_line(sub, SDL_GetTicks(), last_ms).c_str(), stderr);
}

}  // namespace quorlix::presentation
