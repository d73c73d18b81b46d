/*
 * Works out margins and their visibility without keeping state. `compute_ws_margin` turns away the
 * cases that have no margin, reports an extreme shape once through the caller's flag and leaves
 * the number to `boss_ws_margin`. Seam, platform and neighbour questions are passed on to
 * `systems`, and `ws_shows_margins` builds on the platform answer.
 */
#include "presentation/render/ws_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "formats/whole_number.h"
#include "presentation/base/failure.h"

namespace quorlix::presentation {

namespace {

constexpr int kGameWidth = 320;
constexpr int kGameHeight = 200;
// 320 + 2 * 120 plus one: a wider rounded aspect cannot be filled.
constexpr long kUltrawideAbove = 561;

// 200 * width / height rounded, halves away from zero.
long rounded_aspect_width(int width, int height) {
    // The product is formed in double, so large widths cannot overflow; `height` must not be 0,
    // which both callers check first.
    return std::lround(static_cast<double>(kGameHeight) * width / height);
}

}  // namespace

int boss_ws_margin(int width, int height, const char* forced, bool debug) {
    const std::optional<int> forced_value =
        forced != nullptr && forced[0] != '\0' ? formats::parse_whole_number(forced) : std::nullopt;
    long e = 0;
    if (forced_value) {
        e = *forced_value;
    } else if (width > 0 && height > 0) {
        // 3440x1440 rounds to 478, so the margin is (478 - 320) / 2 = 79. Narrower shapes than
        // 16:10 go negative and are clamped to 0.
        e = (rounded_aspect_width(width, height) - kGameWidth) / 2;
    }
    const int margin = static_cast<int>(std::clamp<long>(e, 0, kMaxWsMargin));
    if (debug) {
        const double aspect = height < 1 ? 0.0 : static_cast<double>(width) / height;
        const int canvas = kGameWidth + 2 * margin;
        std::fprintf(stderr, "[WS] out=%dx%d (%.4f) -> margin=%d canvas=%dx200 (%.4f)%s\n", width, height,
                     aspect, margin, canvas, canvas / 200.0, forced != nullptr ? "  [FORCED]" : "");
    }
    return margin;
}

int compute_ws_margin(bool wide, int width, int height, const char* forced, bool& ultrawide_told,
                      bool debug) {
    if (!wide || width <= 0 || height <= 0) return 0;
    // 561 still halves to 120, the widest margin; 562 would need 121. 3840x1080 rounds to 711 and
    // is reported, its margin capped at 120. A non-null `forced` skips the report.
    if (forced == nullptr && rounded_aspect_width(width, height) > kUltrawideAbove && !ultrawide_told) {
        ultrawide_told = true;
        report_failure(
            "widescreen: display aspect wider than the tuned 16:9..21:9 range; peek margins capped, side "
            "bars "
            "may remain (ultrawide is untested/unsupported).\n");
    }
    return boss_ws_margin(width, height, forced, debug);
}

bool ws_seam_closed(int level, int lower) {
    return systems::seam_closed(level, lower);
}

bool ws_platform_level(int level) {
    return systems::wide_platform_level(level);
}

WsNeighbours ws_neighbour_screens(int level, int screen, bool in_secret, int screen_count) {
    return systems::neighbour_screens(level, screen, in_secret, screen_count);
}

bool ws_shows_margins(bool active, bool has_neighbour, int level, int screen, bool in_cave, bool in_secret) {
    if (!active) return false;
    if (has_neighbour) return true;
    // Without a neighbour the secret flag decides first: a secret screen below 100 shows no
    // margins, even on a platform level.
    if (in_secret) return screen >= 100;
    return !in_cave && screen <= 99 && ws_platform_level(level);
}

}  // namespace quorlix::presentation
