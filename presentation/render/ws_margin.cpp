/*
 * Turns an output size into the side margin in game pixels: a forced whole number wins, other text
 * falls back to the aspect, and one clamp bounds both.
 */
#include "presentation/render/ws_margin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "formats/whole_number.h"

namespace quorlix::presentation {

int boss_ws_margin(int out_width, int out_height, const char* forced) {
    const bool forced_given = forced != nullptr;
    std::optional<int> e;
    if (forced_given && *forced != '\0') e = formats::parse_whole_number(forced);
    if (!e) {
        // A zero height gives an infinite ratio: the margin's upper clamp.
        const double ratio = out_height != 0 ? 200.0 * out_width / out_height : (out_width > 0 ? 1e9 : 0.0);
        // 1920x1080 gives 355.56, rounded to 356, so (356 - 320) / 2 = 18. 1024x768 gives 267 and
        // a negative half, which the clamp below lifts to 0. Holding the ratio within 1e9 keeps
        // the result inside an int.
        e = static_cast<int>((std::lround(std::clamp(ratio, -1e9, 1e9)) - 320) / 2);
    }
    const int margin = std::clamp(*e, 0, kMaxWsMargin);
    if (std::getenv("QUORLIX_WS_DEBUG") != nullptr) {
        const double aspect = out_height < 1 ? 0.0 : static_cast<double>(out_width) / out_height;
        const int canvas = 320 + 2 * margin;
        std::fprintf(stderr, "[WS] out=%dx%d (%.4f) -> margin=%d canvas=%dx200 (%.4f)%s\n", out_width,
                     out_height, aspect, margin, canvas, canvas / 200.0, forced_given ? "  [FORCED]" : "");
    }
    return margin;
}

}  // namespace quorlix::presentation
