// The process-wide smooth-presentation settings: copied from the options
// when the game session starts, changed live when the player applies
// "smooth_subframes" or "smooth_vsync", read by the level, boss and
// transition presenters.
#pragma once

namespace quorlix::presentation {

struct SmoothPresentConfig {
    int subframes = 0;  // 1-12 when set; 0 picks the count from the refresh rate
    bool vsync_off = false;
};

SmoothPresentConfig& smooth_present_config();

}  // namespace quorlix::presentation
