/*
 * Turns a style name and a time into the colours of animated text. The constructor resolves the
 * name and works out the values that depend on time alone, so the per-pixel calls just combine
 * them with a position. column_offset gives a wave value j, which the caller hands back to colour;
 * there the plain and fire styles add it to v, making their gradients ripple from column to
 * column.
 */
#include "enhance/banner_shader.h"

#include <algorithm>
#include <cmath>

namespace quorlix::enhance {
namespace {

// Limits the value before the cast, since converting an out-of-range float to a byte is undefined;
// fractions are cut, so 133.875 becomes 133.
std::uint8_t channel(float c) {
    return c < 0.0F ? 0 : static_cast<std::uint8_t>(std::min(c, 255.0F));
}

Rgb rgb(float r, float g, float b) {
    return Rgb{channel(r), channel(g), channel(b)};
}

float clamp01(float v) {
    return v < 0.0F ? 0.0F : (v > 1.0F ? 1.0F : v);
}

}  // namespace

BannerStyle banner_style(std::string_view name) {
    if (name == "rainbow") return BannerStyle::kRainbow;
    if (name == "gold") return BannerStyle::kGold;
    if (name == "pulse") return BannerStyle::kPulse;
    if (name == "fire") return BannerStyle::kFire;
    return BannerStyle::kPlain;
}

// Subtracting the floor keeps the fraction, so sweep restarts at 0 about every 1.67 seconds: at 2
// seconds 0.6 * t is 1.2 and sweep is 0.2.
BannerShader::BannerShader(std::string_view style_name, float seconds)
    : style(banner_style(style_name)),
      t(seconds),
      hue_shift(0.66F * seconds),
      sweep(0.6F * seconds - std::floor(0.6F * seconds)),
      pulse(std::sin(6.2831855F * seconds * 0.5F) * 0.45F + 0.55F),
      flicker(std::sin(seconds * 3.0F) * 0.1F + 0.9F) {}

float BannerShader::column_offset(float u) const {
    switch (style) {
        case BannerStyle::kPlain:
            return std::sin(u * 8.0F + t * 9.0F) * 0.06F;
        case BannerStyle::kFire:
            return std::sin(u * 9.0F + t * 7.0F) * 0.07F;
        default:
            return 0.0F;
    }
}

Rgb BannerShader::colour(float u, float v, float j) const {
    switch (style) {
        case BannerStyle::kRainbow: {
            const float x = u + hue_shift;
            // The hue circle is split into six sectors, with q the position inside one. For u =
            // 0.25 at time 0, h6 is 1.5, so sector 1 with q = 0.5 gives down = 0.525 and the
            // colour (133, 255, 12).
            const float h = x - std::floor(x);
            const float h6 = h * 6.0F;
            const float q = h6 - std::floor(h6);
            const float up = (1.0F - q) * -0.95F + 1.0F;
            const float down = q * -0.95F + 1.0F;
            // Rounding can bring h up to exactly 1, which makes h6 equal 6; the remainder folds
            // that back to sector 0.
            const int sector = (static_cast<int>(std::floor(h6)) % 6 + 6) % 6;
            switch (sector) {
                case 0:
                    return rgb(255.0F, up * 255.0F, 0.05F * 255.0F);
                case 1:
                    return rgb(down * 255.0F, 255.0F, 0.05F * 255.0F);
                case 2:
                    return rgb(0.05F * 255.0F, 255.0F, up * 255.0F);
                case 3:
                    return rgb(0.05F * 255.0F, down * 255.0F, 255.0F);
                case 4:
                    return rgb(up * 255.0F, 0.05F * 255.0F, 255.0F);
                default:
                    return rgb(255.0F, 0.05F * 255.0F, down * 255.0F);
            }
        }
        case BannerStyle::kGold: {
            // The glint is 1 at sweep and falls to 0 at a distance of 0.2. It blends green and
            // blue towards 255, so its centre is white whatever v is.
            const float g = std::max(0.0F, 1.0F - std::min(1.0F, std::fabs(u - sweep) * 5.0F));
            const float f0 = 70.0F - 55.0F * v;
            const float f1 = 205.0F - 95.0F * v;
            return rgb(255.0F, f1 + g * (255.0F - f1), f0 + g * (255.0F - f0));
        }
        case BannerStyle::kPulse: {
            const float grey = pulse * 235.0F;
            return rgb(grey, grey, grey);
        }
        case BannerStyle::kFire: {
            // The wave can push v outside 0..1, hence the clamp. At s = 0.25, k is 0.5 and the
            // colour is (255, 210, 75).
            const float s = clamp01(v + j);
            if (s < 0.5F) {
                const float k = 2.0F * s;
                return rgb(255.0F, 255.0F - 90.0F * k, 150.0F * (1.0F - k));
            }
            const float k = (s - 0.5F) * 2.0F;
            return rgb(255.0F, 165.0F - 150.0F * k, 10.0F * (1.0F - k));
        }
        case BannerStyle::kPlain:
        default: {
            const float s = clamp01(v + j);
            if (s < 0.5F) {
                const float k = 2.0F * s;
                return rgb((255.0F - 50.0F * k) * flicker, (188.0F - 143.0F * k) * flicker,
                           (70.0F - 52.0F * k) * flicker);
            }
            // Both halves give (205, 45, 18) before flicker at s = 0.5, so changing one set of
            // constants means matching the other to avoid a visible seam.
            const float k = (s - 0.5F) * 2.0F;
            return rgb((205.0F - 110.0F * k) * flicker, (45.0F - 42.0F * k) * flicker,
                       (18.0F - 8.0F * k) * flicker);
        }
    }
}

}  // namespace quorlix::enhance
