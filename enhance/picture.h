// The RGBA pictures every scaler takes and returns, and the checks they share.
//
// A picture is row-major RGBA8, 4 bytes a pixel in the order R, G, B, A.
// Scalers are called with sizes computed elsewhere, so each one checks that the
// source really holds the pixels it is told about and that the enlarged size
// fits before anything is read or allocated.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace quorlix::enhance {

using Rgba = std::vector<std::uint8_t>;
using RgbaView = std::span<const std::uint8_t>;

// Throws std::invalid_argument naming `who` when `src` holds fewer than
// w * h * 4 bytes or when the picture enlarged by `factor` would not fit an
// int-sized coordinate space. Widths or heights of 0 or less pass: callers
// turn them into an empty picture.
void require_picture(RgbaView src, int w, int h, int factor, const char* who);

// Raw 32-bit pixel copies; equality of these values is equality of all four
// bytes, whatever the host's byte order.
inline std::uint32_t load_pixel(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void store_pixel(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

}  // namespace quorlix::enhance
