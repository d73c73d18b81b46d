// The smooth-presentation settings of a session (one record in its render
// services): copied from the options when the game session starts, changed
// live when the player applies "smooth_subframes" or "smooth_vsync", read by
// the level, boss and transition presenters. Main thread only.
#pragma once

#include <string>

namespace quorlix::presentation {

struct GameOptions;

inline constexpr int kMaxSmoothSubframes = 12;

struct SmoothPresentConfig {
    int subframes = 0;  // 1-12 when set; 0 picks the count from the refresh rate
    bool vsync_off = false;
};

// The session's start: the options' sub-frame count (a value outside 0-12
// counts as 0, automatic) and vsync-off request.
void start_smooth_present(SmoothPresentConfig& config, const GameOptions& options);

// A setting the player saved, applied to the live record: "smooth_subframes"
// when its text is a whole number 0-12 (anything else keeps the count), and
// "smooth_vsync" as "off" or "auto" (anything else keeps it). Other keys are
// left alone.
void apply_smooth_setting(SmoothPresentConfig& config, const std::string& key, const std::string& value);

}  // namespace quorlix::presentation
