/*
 * Draws single-colour bitmap glyphs into an RGBA frame and lays out text with them.
 * draw_glyph_text moves a pen along the string and hands each glyph to draw_glyph, which clips it
 * pixel by pixel. glyph_text_width repeats the same advance rules without drawing, so the two
 * loops must change together or measured and drawn text will disagree.
 */
#include "presentation/render/glyph.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace quorlix::presentation {

void draw_glyph(FrameBuffer& frame, const formats::Sprite& glyph, formats::Rgb colour, int x, int y,
                int scale) {
    const int w = glyph.width;
    const int h = glyph.height;
    if (w == 0 || h == 0 || scale < 1) return;
    // A buffer too small for the frame's stated size would be written past its end, as the
    // clipping below checks only width and height.
    if (frame.pixels.size() / 4U <
        static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) {
        return;
    }
    const std::vector<formats::IndexedPixel> pixels = glyph.decode_indexed();
    // 64-bit positions: a caller's pen may run far past the frame.
    const long long top = static_cast<long long>(y) - static_cast<long long>(h) * scale;
    // With y 20, height 8 and scale 2, top is 4 and the 16 output rows cover 4 to 19.
    const long long rows = static_cast<long long>(h) * scale;
    const long long cols = static_cast<long long>(w) * scale;
    for (long long out_row = 0; out_row < rows; ++out_row) {
        const long long fy = top + out_row;
        if (fy < 0 || fy >= frame.height) continue;
        // Division repeats source rows: at scale 3, output rows 0 to 2 all read glyph row 0.
        const std::size_t row = static_cast<std::size_t>(out_row / scale);
        for (long long out_col = 0; out_col < cols; ++out_col) {
            const long long fx = static_cast<long long>(x) + out_col;
            if (fx < 0 || fx >= frame.width) continue;
            const std::size_t src =
                row * static_cast<std::size_t>(w) + static_cast<std::size_t>(out_col / scale);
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

int glyph_text_width(const std::vector<formats::Sprite>& glyphs, const std::string& text) {
    long long width = 0;
    for (const char ch : text) {
        // Plain char may be signed, which would make bytes above 127 negative. 'A' is 65 and picks
        // glyph 33.
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 32 && static_cast<std::size_t>(b - 32) < glyphs.size()) {
            width += glyphs[static_cast<std::size_t>(b - 32)].width;
        } else {
            width += 8;
        }
    }
    // The cap of 2^30 keeps a very long text's width within int.
    return static_cast<int>(std::min<long long>(width, 1 << 30));
}

void draw_glyph_text(FrameBuffer& frame, const std::vector<formats::Sprite>& glyphs, const std::string& text,
                     int x, int y, formats::Rgb colour) {
    long long pen = x;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 32 && static_cast<std::size_t>(b - 32) < glyphs.size()) {
            const formats::Sprite& glyph = glyphs[static_cast<std::size_t>(b - 32)];
            // Guards the narrowing to int. The pen advances even when a glyph is not drawn, so
            // text starting left of the frame still lines up where it enters.
            if (pen > -(1LL << 30) && pen < (1LL << 30))
                draw_glyph(frame, glyph, colour, static_cast<int>(pen), y);
            pen += glyph.width;
        } else {
            pen += 8;
        }
    }
}

}  // namespace quorlix::presentation
