// The process-wide smooth-presentation settings: copied from the options
// when the game session starts, changed live when the player applies
// "smooth_subframes" or "smooth_vsync", read by the level, boss and
// transition presenters. Main thread only.
#pragma once

namespace quorlix::presentation {

struct GameOptions;

inline constexpr int kMaxSmoothSubframes = 12;

struct SmoothPresentConfig {
    int subframes = 0;  // 1-12 when set; 0 picks the count from the refresh rate
    bool vsync_off = false;
};

SmoothPresentConfig& smooth_present_config();

// The session's start: the options' sub-frame count (a value outside 0-12
// counts as 0, automatic) and vsync-off request.
void start_smooth_present(const GameOptions& options);

}  // namespace quorlix::presentation
