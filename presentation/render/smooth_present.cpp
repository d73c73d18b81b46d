#include "presentation/render/smooth_present.h"

#include "presentation/base/game_options.h"

namespace quorlix::presentation {

SmoothPresentConfig& smooth_present_config() {
    static SmoothPresentConfig config;
    return config;
}

void start_smooth_present(const GameOptions& options) {
    SmoothPresentConfig& config = smooth_present_config();
    const int subframes = options.smooth_subframes;
    config.subframes = subframes >= 0 && subframes <= kMaxSmoothSubframes ? subframes : 0;
    config.vsync_off = options.smooth_vsync_off;
}

}  // namespace quorlix::presentation
