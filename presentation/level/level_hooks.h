// A platform level's developer switches and its diagnostics record: the
// switches read once from the environment when the level starts, the frame
// statistics, the figures of the performance overlay, the scripted menu
// input and the draw-log file. The level loop builds one per level run.
#pragma once

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "presentation/base/dev_switches.h"
#include "presentation/base/run_outputs.h"
#include "presentation/input/replay.h"
#include "presentation/render/frame_stats.h"
#include "presentation/ui/menu_script.h"

namespace quorlix::presentation {

struct LevelHooks {
    // "QUORLIX_FORCE_LEVEL_COMPLETE": the game tick (from 0) at which the level counts as completed.
    int force_level_complete = -1;
    // "QUORLIX_SMOOTH_FRAMES": the level stops once this many game ticks were played.
    int smooth_frames = INT_MAX;
    bool bubble_trace = false;                // "QUORLIX_BUBBLE_TRACE" present
    bool pace_trace = false;                  // "QUORLIX_PACE_TRACE" present
    bool perf_log = false;                    // "QUORLIX_PERF_LOG" present
    std::optional<std::string> pause_shot;    // "QUORLIX_PAUSE_SHOT": a file path
    std::optional<std::string> pause_screen;  // "QUORLIX_PAUSE_SCREEN": a menu screen id
    std::optional<std::string> draw_log;      // "QUORLIX_DRAW_LOG": a file path

    // Whole numbers follow formats/whole_number.h (anything else keeps the
    // default); presence switches count when the variable exists, even empty.
    static LevelHooks from(const PlaySwitches& switches);
};

// The performance overlay's figures, updated every loop turn.
struct PerfFigures {
    std::uint32_t last_turn_ms = 0;  // SDL_GetTicks() at the previous turn's start
    std::uint32_t interval_sum = 0;  // ms
    std::uint32_t work_sum = 0;      // ms, game ticks only
    int turns = 0;
    double fps = 0.0;
    double work_ms = 0.0;  // average work per tick

    // Adds a turn that started at `now`; every 30 turns the averages are
    // recomputed and the sums restart. True on such a turn.
    bool add_turn(std::uint32_t now);
};

struct LevelDiag {
    LevelHooks hooks;
    FrameStats stats;
    PerfFigures perf;
    MenuScript script;
    StreamedOutput draw_log_file;  // none unless `hooks.draw_log` names a file that could be made

    // Takes the switches; starts the draw log, which replaces the file named
    // when the level ends (a path that cannot be made leaves no handle).
    // `run`, the session's record, keeps the pace trace's time across levels;
    // without it the level keeps its own. A draw log that cannot be made or
    // written is said with the reason and marked in `run`.
    explicit LevelDiag(const PlaySwitches& switches, RunOutputs* run = nullptr);
    LevelDiag(const LevelDiag&) = delete;
    LevelDiag& operator=(const LevelDiag&) = delete;
    ~LevelDiag();

    // With the pace trace on: "[PACE] sub=%d dt=%u\n", dt the milliseconds
    // since the previous call of the run (0 on the first).
    void trace_pace(int sub) const;

private:
    RunOutputs* run_;
    mutable std::optional<std::uint32_t> own_pace_ms_;
};

// The pace-trace line for sub-frame `sub` at `now_ms`, given the time of the
// previous call (none on the first); updates `last_ms`.
std::string pace_line(int sub, std::uint32_t now_ms, std::optional<std::uint32_t>& last_ms);

}  // namespace quorlix::presentation
