// What a scripted or recorded run was asked to write: the --play-shot
// picture, the --trace and --record-inputs files, the draw log and the audio
// capture. The game session owns the record and lends it to its levels.
// Each output is held under a temporary name until the run ends: a run that
// ends normally (the game's own results, a game over included) moves them
// into place, one that ends on an error (a file that could not be read or
// written) drops them, so that every earlier file stays as it was. Whoever
// fails to write says so on standard error once and marks it here; the run
// goes on, and the game session ends with status 1. The session also learns
// here whether the --play-shot picture was taken at all, and the pace trace
// keeps the time of its last line here, so its gaps run on across levels.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "prepare/file_write.h"

namespace quorlix::presentation {

struct RunOutputs {
    std::atomic<bool> write_failed{false};
    std::atomic<bool> shot_taken{false};
    std::optional<std::uint32_t> last_pace_ms;  // the last "[PACE]" line's millisecond tick
    bool replay_skips_said = false;             // each level reloads the replay; its skips are said once
    prepare::StagedFiles staged;                // the outputs written so far, main thread only

    void reset();
    // At the run's end: moves the held outputs into place, or drops them when
    // the run `ended_on_error`. A move that fails is said and marked.
    void finish(bool ended_on_error);
};

// The --play-shot picture was taken; a failure to write it is said with the
// reason, once, and marked in `outputs` (none: only said).
void play_shot_written(RunOutputs* outputs, const std::string& path, bool ok, const std::string& reason);

}  // namespace quorlix::presentation
