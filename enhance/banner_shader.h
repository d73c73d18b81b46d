// The per-pixel colour effect of banner and title text. A shader is built for
// one moment t (seconds) and then asked, for each covered pixel, for a
// column offset (once per column) and a colour; u runs 0..1 across the
// measured text, v runs 0..1 from one cap height above the baseline down to
// the baseline.
//
// Everything is single precision with the single-precision sine, in the order
// the effects are written, so the same t always gives the same pixels.
#pragma once

#include <string_view>

#include "enhance/canvas.h"

namespace quorlix::enhance {

enum class BannerStyle { kPlain = 0, kRainbow = 1, kGold = 2, kPulse = 3, kFire = 4 };

// "rainbow", "gold", "pulse" and "fire", compared exactly; any other name,
// the default "caveman" included, is the plain style.
BannerStyle banner_style(std::string_view name);

struct BannerShader {
    BannerStyle style = BannerStyle::kPlain;
    float t = 0.0F;
    float hue_shift = 0.0F;  // 0.66 * t
    float sweep = 0.0F;      // the gold glint's position, 0..1
    float pulse = 0.0F;      // 0.1..1, a period of 2 seconds
    float flicker = 0.0F;    // 0.8..1

    BannerShader(std::string_view style_name, float seconds);

    // The vertical wave of the plain and fire styles for a column; 0 for the
    // others.
    float column_offset(float u) const;
    // The colour at (u, v) with the column's offset j.
    Rgb colour(float u, float v, float j) const;
};

}  // namespace quorlix::enhance
