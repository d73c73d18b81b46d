#include <string>
#include <vector>

#include "enhance/hd_text.h"
#include "fuzz/fuzz_target.h"

// The font loader: the table checks, stb_truetype's parse, and for a font that
// loads, every code point measured and drawn (glyph outlines, metrics,
// kerning, the rasteriser) at two sizes, partly off the canvas.
QUORLIX_FUZZ_TARGET(font) {
    quorlix::enhance::HdText text;
    if (!text.load_bytes(std::vector<std::uint8_t>(data, data + size), 1)) return;
    std::string every_byte;
    for (int c = 1; c < 256; ++c) every_byte.push_back(static_cast<char>(c));
    std::vector<std::uint8_t> pixels(64 * 40 * 4);
    const quorlix::enhance::Canvas canvas = quorlix::enhance::canvas_over(pixels, 64, 40);
    text.measure(every_byte);
    text.draw(canvas, -20, 30, every_byte, {235, 235, 235});
    text.set_px(23);
    text.draw_banner(canvas, 3, 36, "GET READY! AV", quorlix::enhance::BannerShader("fire", 0.5F));
}
