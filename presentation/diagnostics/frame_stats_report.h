// The summary of a level's or boss fight's frame statistics, printed when it
// ends.
#pragma once

#include <cstdio>
#include <string>

#include "presentation/render/frame_stats.h"

namespace quorlix::presentation {

// The summary lines ("render-stats" only with 20 intervals or more,
// "frame-stats" and after it "frame-pace" only after a closed tick); `label`
// may be null. An `unthrottled` run also reports its engine rate.
void report_frame_stats(const FrameStats& stats, int level, const char* label, bool unthrottled,
                        std::FILE* out = stderr);
std::string frame_stats_text(const FrameStats& stats, int level, const char* label, bool unthrottled);

}  // namespace quorlix::presentation
