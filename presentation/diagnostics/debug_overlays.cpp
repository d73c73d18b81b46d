/*
 * Paints debugging aids straight into an RGBA frame: the collision map, rings around entities and
 * a line with timing figures. Positions are worked out in game pixels and multiplied by `scale`,
 * so the drawings keep their place at each whole scale. The frame is changed in place, so a caller
 * that still needs the clean picture has to pass a copy. The collision and ring code checks the
 * buffer's size once at the start and then clips its loops, because `pixel_at` checks nothing.
 */
#include "presentation/diagnostics/debug_overlays.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "presentation/render/glyph.h"

namespace quorlix::presentation {

namespace {

constexpr formats::Rgb kSolid{255, 0, 255};
constexpr int kSolidAlpha = 150;
constexpr formats::Rgb kEdge{0, 255, 255};
constexpr int kEdgeAlpha = 235;
constexpr int kBandAlpha = 130;
constexpr formats::Rgb kRing{255, 240, 40};
constexpr int kBandRows = 3;  // game rows under a top edge

bool frame_usable(const FrameBuffer& frame) {
    return frame.width > 0 && frame.height > 0 &&
           frame.pixels.size() >=
               static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4;
}

// The caller must keep x and y inside the frame. The 64-bit coordinates also keep the offset from
// overflowing: pixel (5, 2) of a 320-wide frame is at byte (2 * 320 + 5) * 4 = 2580.
std::uint8_t* pixel_at(FrameBuffer& frame, long long x, long long y) {
    return frame.pixels.data() + (y * frame.width + x) * 4;
}

// The two weights add up to 255, so the result stays within a byte. Magenta at alpha 150 over
// black gives (150, 0, 150).
void blend_pixel(std::uint8_t* p, formats::Rgb colour, int alpha) {
    p[0] = static_cast<std::uint8_t>((p[0] * (255 - alpha) + colour.r * alpha) / 255);
    p[1] = static_cast<std::uint8_t>((p[1] * (255 - alpha) + colour.g * alpha) / 255);
    p[2] = static_cast<std::uint8_t>((p[2] * (255 - alpha) + colour.b * alpha) / 255);
    p[3] = 255;
}

// Blends the output block of `rows` game rows starting at game pixel (x, y).
void blend_block(FrameBuffer& frame, int x, int y, int rows, int scale, formats::Rgb colour, int alpha) {
    const long long x0 = static_cast<long long>(x) * scale;
    const long long y0 = static_cast<long long>(y) * scale;
    // Clips at the right and bottom only, so x and y must not be negative. In a 200-row frame at
    // scale 1, a band that starts at row 200 has an empty loop.
    const long long x1 = std::min<long long>(x0 + scale, frame.width);
    const long long y1 = std::min<long long>(y0 + static_cast<long long>(rows) * scale, frame.height);
    for (long long oy = y0; oy < y1; ++oy) {
        for (long long ox = x0; ox < x1; ++ox) blend_pixel(pixel_at(frame, ox, oy), colour, alpha);
    }
}

bool solid(const core::CollisionBitmap& map, int x, int y) {
    // One bit per pixel, 40 bytes per row, the leftmost pixel in the highest bit. Pixel (10, 2) is
    // in byte 2 * 40 + 1 = 81, shifted right by 7 - 2 = 5.
    return ((map[static_cast<std::size_t>(y) * 40U + static_cast<std::size_t>(x) / 8U] >> (7 - x % 8)) &
            1U) != 0;
}

}  // namespace

void draw_debug_collision(FrameBuffer& frame, const core::SystemsState& state, int scale) {
    if (scale <= 0 || !frame_usable(frame)) return;
    // Rows go top to bottom on purpose: the band under an edge is painted
    // over again by the magenta of the solid rows below it.
    for (int y = 0; y < core::kScreenHeight; ++y) {
        for (int x = 0; x < core::kScreenWidth; ++x) {
            if (!solid(state.collision, x, y)) continue;
            // A top edge is a solid pixel with an open one right above it. Row 0 has nothing above
            // it and is painted as plain solid. For ground two rows thick at row 50, the band
            // covers rows 51 to 53, then row 51 gets magenta over it and 52 and 53 stay cyan.
            if (y > 0 && !solid(state.collision, x, y - 1)) {
                blend_block(frame, x, y, 1, scale, kEdge, kEdgeAlpha);
                blend_block(frame, x, y + 1, kBandRows, scale, kEdge, kBandAlpha);
            } else {
                blend_block(frame, x, y, 1, scale, kSolid, kSolidAlpha);
            }
        }
    }
}

void draw_debug_entities(FrameBuffer& frame, const core::SystemsState& state,
                         const std::vector<formats::Sprite>& object_sprites, int scale) {
    if (!frame_usable(frame)) return;
    for (const core::Entity& e : state.entities) {
        if (e.active == 0 || e.visible == 0) continue;
        long long w = 1;
        long long h = 1;
        // An index outside the sheet leaves the size at 1x1, so the entity still gets a small ring
        // of radius 2 in game pixels.
        if (e.sprite >= 0 && static_cast<std::size_t>(e.sprite) < object_sprites.size()) {
            const formats::Sprite& sprite = object_sprites[static_cast<std::size_t>(e.sprite)];
            w = sprite.width != 0 ? sprite.width : 1;
            h = sprite.height != 0 ? sprite.height : 1;
        }
        // A 16x24 sprite gives 24 / 2 + 2 = 14 game pixels. At scale 3 the outer radius is 42 and
        // the inner one 42 - 3 - 1 = 38, and the pixels between them are drawn. Comparing squared
        // distances avoids a square root.
        const long long r = std::max(w, h) / 2 + 2;
        const long long big = r * scale;
        if (big < 0) continue;
        const long long small = big - scale - 1;
        const long long inner = small * small;
        const long long outer = big * big;
        const long long cx = static_cast<long long>(scale) * (w / 2 + e.x);
        const long long cy = static_cast<long long>(scale) * (h / 2 + e.y);
        // Only the part of the ring's square that lies inside the frame is
        // visited: a sheet's sprite may be as wide as 65535 pixels.
        const long long y_lo = std::max(-big, -cy);
        const long long y_hi = std::min(big, frame.height - 1 - cy);
        const long long x_lo = std::max(-big, -cx);
        const long long x_hi = std::min(big, frame.width - 1 - cx);
        for (long long dy = y_lo; dy <= y_hi; ++dy) {
            for (long long dx = x_lo; dx <= x_hi; ++dx) {
                const long long d = dx * dx + dy * dy;
                if (d < inner || d > outer) continue;
                std::uint8_t* p = pixel_at(frame, cx + dx, cy + dy);
                p[0] = kRing.r;
                p[1] = kRing.g;
                p[2] = kRing.b;
                p[3] = 255;
            }
        }
    }
}

void draw_debug_perf(FrameBuffer& frame, const std::vector<formats::Sprite>& font,
                     const std::vector<formats::Rgb>& palette, double fps, double work_ms, int scale,
                     int x_offset) {
    if (scale < 1) return;
    char text[64];
    std::snprintf(text, sizeof text, "FPS %4.1f  %5.2fMS", fps, work_ms);
    // A palette with fewer than 16 entries has no entry 15, so a default colour is used.
    const formats::Rgb colour = palette.size() >= 16 ? palette[15] : formats::Rgb{};
    // In game pixels, so the line sits where it does in the Classic look at
    // every scale.
    int x = 2;
    for (const char* c = text; *c != '\0'; ++c) {
        const int code = static_cast<unsigned char>(*c);
        // The font starts at the space, code 32, so "F" (70) is entry 38. A character without a
        // glyph still moves the pen by 8 game pixels.
        if (code >= 32 && static_cast<std::size_t>(code - 32) < font.size()) {
            const formats::Sprite& glyph = font[static_cast<std::size_t>(code - 32)];
            // `x_offset` is added unscaled and so is in frame pixels, unlike `x`.
            draw_glyph(frame, glyph, colour, x_offset + x * scale, 197 * scale, scale);
            x += glyph.width;
        } else {
            x += 8;
        }
    }
}

// Returns a game row, worked out from the same 197 that `draw_debug_perf` draws at; the two must
// change together. A tallest glyph of 8 gives 189, an empty font gives 197, and the result does
// not go below 0.
int debug_perf_top(const std::vector<formats::Sprite>& font) {
    int tallest = 0;
    for (const formats::Sprite& glyph : font) tallest = std::max(tallest, static_cast<int>(glyph.height));
    return std::max(0, 197 - tallest);
}

}  // namespace quorlix::presentation
