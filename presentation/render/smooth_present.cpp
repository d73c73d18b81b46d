/*
 * Keeps the sub-frame count within 0 to 12 on both ways into the shared record: a bad value at the
 * start becomes 0, while a bad live change leaves the old count.
 */
#include "presentation/render/smooth_present.h"

#include "formats/whole_number.h"
#include "presentation/base/game_options.h"

namespace quorlix::presentation {

void start_smooth_present(SmoothPresentConfig& config, const GameOptions& options) {
    const int subframes = options.smooth_subframes;
    config.subframes = subframes >= 0 && subframes <= kMaxSmoothSubframes ? subframes : 0;
    config.vsync_off = options.smooth_vsync_off;
}

void apply_smooth_setting(SmoothPresentConfig& config, const std::string& key, const std::string& value) {
    if (key == "smooth_subframes") {
        // Parsed into a local, so a text such as "13" never reaches the live record.
        int subframes = 0;
        if (formats::parse_whole_number(value, subframes) && subframes >= 0 &&
            subframes <= kMaxSmoothSubframes)
            config.subframes = subframes;
    } else if (key == "smooth_vsync") {
        if (value == "off") config.vsync_off = true;
        if (value == "auto") config.vsync_off = false;
    }
}

}  // namespace quorlix::presentation
