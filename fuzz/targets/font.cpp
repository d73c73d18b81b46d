#include <algorithm>
#include <string>
#include <vector>

#include "enhance/hd_text.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/size_caps.h"

namespace {

constexpr int kLargePx = 23;

}  // namespace

// The font loader: the table checks and stb_truetype's parse, and for a font
// that loads, the texts the game draws plus the input's last eight bytes as
// code points, measured and drawn (outlines, metrics, kerning, the
// rasteriser) at two sizes, partly off the canvas.
QUORLIX_FUZZ_TARGET(font) {
    quorlix::enhance::HdText text;
    if (!text.load_bytes(std::vector<std::uint8_t>(data, data + size), 1)) return;
    if (quorlix::fuzz::kCapDeclaredSizes) {
        // A font may scale its glyphs to a million pixels each (a tiny capital
        // S, a huge box): the font's own box at the larger size says so first.
        const int px = text.px();
        text.set_px(kLargePx);
        const float scale = text.scale();
        text.set_px(px);
        if (quorlix::fuzz::font_box_pixels({data, size}, scale) > quorlix::fuzz::kFuzzGlyphPixels) return;
    }
    std::string sample = "Score 012345 Food Lives 03 Energy Time 99 NOT ENOUGH FOOD!";
    sample.append(data + size - std::min<std::size_t>(size, 8), data + size);
    std::vector<std::uint8_t> pixels(64 * 40 * 4);
    const quorlix::enhance::Canvas canvas = quorlix::enhance::canvas_over(pixels, 64, 40);
    text.measure(sample);
    text.draw(canvas, -20, 30, sample, {235, 235, 235});
    text.set_px(kLargePx);
    text.draw_banner(canvas, 3, 36, "GET READY! AV", quorlix::enhance::BannerShader("fire", 0.5F));
}
