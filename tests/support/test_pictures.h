// Deterministic RGBA pictures for the pixel-art scaler tests and benchmarks:
// flat areas, straight and diagonal edges, single pixels, near-equal colours,
// dithering and transparent pixels, so that every shading rule gets a turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "enhance/picture.h"

namespace quorlix::test {

inline void put_rgba(quorlix::enhance::Rgba& pic, int w, int x, int y, std::uint32_t rgba) {
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4U;
    pic[at + 0] = static_cast<std::uint8_t>(rgba >> 24);
    pic[at + 1] = static_cast<std::uint8_t>(rgba >> 16);
    pic[at + 2] = static_cast<std::uint8_t>(rgba >> 8);
    pic[at + 3] = static_cast<std::uint8_t>(rgba);
}

// A picture of one colour, given as 0xRRGGBBAA.
inline quorlix::enhance::Rgba flat_picture(int w, int h, std::uint32_t rgba) {
    quorlix::enhance::Rgba pic(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4U, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            put_rgba(pic, w, x, y, rgba);
        }
    }
    return pic;
}

// Blotches of a small palette (a few of its colours only just apart) with
// a little noise; `seed` picks the layout.
inline quorlix::enhance::Rgba patterned_picture(int w, int h, std::uint32_t seed) {
    static constexpr std::uint32_t kPalette[] = {
        0x000000ff, 0xffffffff, 0xd04020ff, 0x2060e0ff, 0x20a040ff, 0x050505ff,
        0x0a0a0aff, 0xd04020ff, 0xf0e060ff, 0x80808080, 0x00000000, 0xd0402000,
    };
    quorlix::enhance::Rgba pic(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4U, 0);
    std::uint32_t state = seed * 2654435761U + 12345U;
    auto next = [&state] {
        state = state * 1664525U + 1013904223U;
        return state >> 8;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int shape = ((x + seed) / 3 + (y * 2) / 5 + ((x * y + seed) % 7 == 0 ? 1 : 0)) % 6;
            std::uint32_t c = kPalette[static_cast<std::size_t>(shape)];
            const std::uint32_t roll = next() % 16;
            if (roll == 0) {
                c = kPalette[next() % 12];
            } else if (roll == 1 && x > y) {
                c = kPalette[static_cast<std::size_t>(6 + (x + y) % 6)];
            }
            put_rgba(pic, w, x, y, c);
        }
    }
    return pic;
}

// Something like a game screen: a sky gradient in bands, a dithered hill with
// a diagonal slope, platforms, a round sprite with a dark outline over a
// transparent hole, and a few lone pixels.
inline quorlix::enhance::Rgba game_like_frame(int w, int h) {
    quorlix::enhance::Rgba pic(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4U, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto band = static_cast<std::uint32_t>(40 + (y / 8) * 6);
            std::uint32_t c = (band << 8 | (band + 40)) << 8 | 0xff;
            c = (0x30U << 24) | c;
            if (y > h - 40 + (x / 2) % 20 - 10) {
                c = ((x + y) & 1) ? 0x2e7d32ffU : 0x1b5e20ffU;
            }
            if (x > 3 * y - 200 && x < 3 * y - 150) {
                c = 0x795548ffU;
            }
            if ((y % 48) == 30 && (x % 64) < 40) {
                c = 0xffd54fffU;
            }
            const int dx = x - (w * 2) / 3;
            const int dy = y - h / 3;
            const int r2 = dx * dx + dy * dy;
            if (r2 < 18 * 18) {
                c = r2 < 16 * 16 ? (r2 < 5 * 5 ? 0x00000000U : 0xe53935ffU) : 0x101010ffU;
            }
            if ((x * 7 + y * 13) % 97 == 0) {
                c = 0xffffffffU;
            }
            put_rgba(pic, w, x, y, c);
        }
    }
    return pic;
}

}  // namespace quorlix::test
