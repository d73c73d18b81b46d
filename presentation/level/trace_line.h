// The per-tick trace (`--trace`): one JSON line per game tick with the
// simulation's state at the end of the tick; and the draw log
// ("QUORLIX_DRAW_LOG"): one line per presented sub-frame with the player and
// the active entities as drawn.
#pragma once

#include <cstdio>
#include <string>

#include "core/state.h"
#include "presentation/input/replay.h"

namespace quorlix::presentation {

// `frame` is the game tick counted from 0.
std::string trace_line(int frame, const core::SystemsState& state);
void write_trace_line(std::FILE* file, int frame, const core::SystemsState& state);

// `sub` is 1 to n in smooth motion and 0 when the tick is presented once.
std::string draw_log_line(int tick, int sub, const core::SystemsState& state);
// Nothing when the log is not open.
void write_draw_log_line(StreamedOutput& log, int tick, int sub, const core::SystemsState& state);

}  // namespace quorlix::presentation
