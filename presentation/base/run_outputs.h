// What a scripted or recorded run was asked to write and could not: the
// --play-shot picture, the --trace and --record-inputs files. The game
// session owns the record and lends it to its levels; whoever fails says so
// on standard error once and marks it there; the run goes on, and the game
// session ends with status 1. The session also learns there whether the
// --play-shot picture was taken at all, and the pace trace keeps the time of
// its last line there, so its gaps run on across levels.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "prepare/shown_text.h"

namespace quorlix::presentation {

struct RunOutputs {
    std::atomic<bool> write_failed{false};
    std::atomic<bool> shot_taken{false};
    std::optional<std::uint32_t> last_pace_ms;  // the last "[PACE]" line's millisecond tick

    void reset() {
        write_failed = false;
        shot_taken = false;
        last_pace_ms.reset();
    }
};

// The --play-shot picture was taken; a failure to write it is said with the
// reason, once, and marked in `outputs` (none: only said).
inline void play_shot_written(RunOutputs* outputs, const std::string& path, bool ok,
                              const std::string& reason) {
    if (outputs != nullptr) outputs->shot_taken = true;
    if (ok) return;
    std::fprintf(stderr, "game: could not write the screenshot %s: %s\n", prepare::shown_path(path).c_str(),
                 reason.c_str());
    if (outputs != nullptr) outputs->write_failed = true;
}

}  // namespace quorlix::presentation
