#include "presentation/render/glyph.h"

#include <cstddef>
#include <vector>

namespace quorlix::presentation {

void draw_glyph(FrameBuffer& frame, const formats::Sprite& glyph, formats::Rgb colour, int x, int y) {
    const int w = glyph.width;
    const int h = glyph.height;
    if (w == 0 || h == 0) return;
    if (frame.pixels.size() / 4U <
        static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) {
        return;
    }
    const std::vector<formats::IndexedPixel> pixels = glyph.decode_indexed();
    // 64-bit positions: a caller's pen may run far past the frame.
    const long long top = static_cast<long long>(y) - h;
    for (int row = 0; row < h; ++row) {
        const long long fy = top + row;
        if (fy < 0 || fy >= frame.height) continue;
        for (int col = 0; col < w; ++col) {
            const long long fx = static_cast<long long>(x) + col;
            if (fx < 0 || fx >= frame.width) continue;
            const std::size_t src =
                static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(col);
            if (src >= pixels.size() || !pixels[src].opaque) continue;
            const std::size_t at = (static_cast<std::size_t>(fy) * static_cast<std::size_t>(frame.width) +
                                    static_cast<std::size_t>(fx)) *
                                   4U;
            frame.pixels[at] = colour.r;
            frame.pixels[at + 1] = colour.g;
            frame.pixels[at + 2] = colour.b;
            frame.pixels[at + 3] = 255;
        }
    }
}

}  // namespace quorlix::presentation
