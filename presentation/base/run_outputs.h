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
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "prepare/file_targets.h"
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
    // `line` goes to standard error once the file held for `target` is in
    // place (at once when none is held: it was written where it stands), so
    // that a run that kept the old file never claims the new one.
    void say_when_placed(const std::filesystem::path& target, std::string line);

private:
    std::vector<std::pair<std::filesystem::path, std::string>> placed_lines_;
};

// An output a run was asked for, and how its failure is said:
// "`failure_head` PATH: REASON", as the output says it when its write fails.
struct AskedOutput {
    prepare::NamedOutput named;
    const char* failure_head;  // kTraceFailure, ...
};

// Before a run plays: an output whose target can never take a file (a
// folder, a folder that is missing or takes no new file, a link of the
// system's, a descriptor the program was not given), or two outputs that
// would end in one file, are said on standard error (the second as
// "`who`: OPTION PATH and OPTION PATH are the same file: ..."); false then,
// and nothing was touched.
bool outputs_can_be_written(const char* who, std::span<const AskedOutput> outputs);

// The head of the line that says a run's output could not be written,
// "HEAD PATH: REASON": the same words before the run plays and while it does.
inline constexpr const char* kTraceFailure = "game: cannot write the trace file";
inline constexpr const char* kRecordingFailure = "game: cannot write the input recording";
inline constexpr const char* kPlayShotFailure = "game: could not write the screenshot";
inline constexpr const char* kDrawLogFailure = "game: cannot write the draw log";
inline constexpr const char* kCaptureFailure = "audio-capture: could not write";

// Says "`head` PATH: REASON" on standard error and marks `outputs` (none:
// only said).
void say_output_failed(RunOutputs* outputs, const char* head, const std::string& path,
                       const std::string& reason);

// The --play-shot picture was taken; a failure to write it is said with the
// reason, once, and marked in `outputs` (none: only said).
void play_shot_written(RunOutputs* outputs, const std::string& path, bool ok, const std::string& reason);

}  // namespace quorlix::presentation
