// What a scripted or recorded run was asked to write and could not: the
// --play-shot picture, the --trace and --record-inputs files. Whoever fails
// says so on standard error once and marks it here; the run goes on, and the
// game session ends with status 1. The session also learns here whether the
// --play-shot picture was taken at all.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

namespace quorlix::presentation {

struct RunOutputs {
    std::atomic<bool> write_failed{false};
    std::atomic<bool> shot_taken{false};

    void reset() {
        write_failed = false;
        shot_taken = false;
    }
};

inline RunOutputs g_run_outputs;

// The --play-shot picture was taken; a failure to write it is said with the
// reason, once.
inline void play_shot_written(const std::string& path, bool ok, const std::string& reason) {
    g_run_outputs.shot_taken = true;
    if (ok) return;
    std::fprintf(stderr, "game: could not write the screenshot %s: %s\n", path.c_str(), reason.c_str());
    g_run_outputs.write_failed = true;
}

}  // namespace quorlix::presentation
