// Small RGBA pictures written as text, one character a pixel, so scaler
// goldens read like the pictures they describe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "enhance/picture.h"

namespace quorlix::test {

using Colour = std::array<std::uint8_t, 4>;  // R, G, B, A
using Palette = std::map<char, Colour>;

// Appends the rows top to bottom. A character missing from the palette makes at() throw
// std::out_of_range. Row lengths are not compared, so the caller keeps them equal.
inline quorlix::enhance::Rgba grid_picture(std::initializer_list<std::string_view> rows,
                                           const Palette& palette) {
    quorlix::enhance::Rgba out;
    for (std::string_view row : rows) {
        for (char c : row) {
            const Colour& col = palette.at(c);
            out.insert(out.end(), col.begin(), col.end());
        }
    }
    return out;
}

// The picture back as text; a colour outside the palette shows as '?'.
inline std::vector<std::string> grid_text(std::span<const std::uint8_t> rgba, int width,
                                          const Palette& palette) {
    std::vector<std::string> rows;
    // The width must be above zero, because the loop moves on by this many bytes. Bytes after the
    // last full row are left out.
    const std::size_t stride = static_cast<std::size_t>(width) * 4U;
    for (std::size_t off = 0; off + stride <= rgba.size(); off += stride) {
        std::string row;
        for (std::size_t x = 0; x < stride; x += 4) {
            char shown = '?';
            // The map is walked in character order, so if two characters share a colour, the lower
            // one is shown.
            for (const auto& [c, col] : palette) {
                if (rgba[off + x] == col[0] && rgba[off + x + 1] == col[1] && rgba[off + x + 2] == col[2] &&
                    rgba[off + x + 3] == col[3]) {
                    shown = c;
                    break;
                }
            }
            row += shown;
        }
        rows.push_back(row);
    }
    return rows;
}

// A deterministic busy picture: runs, diagonals, alpha 0 spots and lone pixels.
inline quorlix::enhance::Rgba busy_picture(int w, int h, std::uint32_t seed = 1) {
    quorlix::enhance::Rgba out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4U, 0);
    std::uint32_t s = seed;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, so the same seed gives the same picture on
            // each platform.
            s = s * 1664525U + 1013904223U;
            // Blocks 4 wide and 3 high step through four colours, with shifted diagonals on top.
            // At x = 5, y = 3 this is 1 + 1 + 0 = 2.
            int c = ((x / 4) + (y / 3) + ((x + y) % 7 == 0 ? 1 : 0)) % 4;
            // True when the top four bits are 0, about one pixel in sixteen. Colours 4 and 5 come
            // from here alone.
            if ((s >> 28) == 0) {
                c = static_cast<int>((s >> 20) % 6U);
            }
            std::uint8_t* p = &out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                    static_cast<std::size_t>(x)) *
                                   4U];
            // With c at most 5, red reaches 250 and green falls to 55, so neither wraps.
            p[0] = static_cast<std::uint8_t>(c * 50);
            p[1] = static_cast<std::uint8_t>(255 - c * 40);
            p[2] = static_cast<std::uint8_t>(c == 2 ? 220 : 20);
            // Colour 3 is fully transparent, 5 is half transparent and the others are opaque.
            p[3] = static_cast<std::uint8_t>(c == 3 ? 0 : (c == 5 ? 128 : 255));
        }
    }
    return out;
}

}  // namespace quorlix::test
