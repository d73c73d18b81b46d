// The drawing target of every vector drawing: text, banners, HUD bars, HD
// menus and dialogs. A `Canvas` is a view, copied by value, over an RGBA8
// buffer that belongs to the caller (a frame, the text overlay, a wide
// canvas); callers build one on the stack for one drawing pass.
//
// Pixel (x, y) starts at byte (y * width + x) * 4 of `pixels`, bytes in the
// order R, G, B, A, rows top to bottom. Every writer clips per pixel to
// 0 <= x < width and 0 <= y < height and takes its pixels from `at`. A canvas
// whose buffer is missing or shorter than width * height * 4 bytes takes no
// pixels at all.
//
// A canvas with row marks (one byte per row) flags every row it hands out a
// pixel of, so its owner learns which rows were drawn without reading the
// buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "enhance/picture.h"
#include "formats/mat.h"

namespace quorlix::enhance {

using formats::Rgb;

// The bytes a canvas draws into: a whole buffer of the caller's, of either
// kind of byte vector, or none.
class CanvasBytes {
public:
    CanvasBytes() = default;
    CanvasBytes(std::nullptr_t) {}
    CanvasBytes(std::vector<std::uint8_t>* buffer)
        : bytes_(buffer != nullptr ? std::span<std::uint8_t>(*buffer) : std::span<std::uint8_t>()) {}
    CanvasBytes(Rgba* buffer)
        : bytes_(buffer != nullptr ? std::span<std::uint8_t>(*buffer) : std::span<std::uint8_t>()) {}
    CanvasBytes(std::span<std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

private:
    std::span<std::uint8_t> bytes_;
};

struct Canvas {
    CanvasBytes pixels;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t>* drawn_rows = nullptr;  // height flags, or none

    // True when the buffer really holds width x height pixels.
    bool usable() const {
        return pixels.data() != nullptr && width > 0 && height > 0 &&
               pixels.size() / 4U / static_cast<std::size_t>(width) >= static_cast<std::size_t>(height);
    }

    bool contains(long long x, long long y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    // The first byte of pixel (x, y), its row marked as drawn; the pixel must
    // lie inside a usable canvas.
    std::uint8_t* at(int x, int y) const {
        if (drawn_rows != nullptr) (*drawn_rows)[static_cast<std::size_t>(y)] = 1;
        return pixels.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                   4U;
    }
};

// A canvas over a whole buffer of width x height pixels.
inline Canvas canvas_over(std::vector<std::uint8_t>& pixels, int width, int height) {
    return Canvas{&pixels, width, height};
}
inline Canvas canvas_over(Rgba& pixels, int width, int height) {
    return Canvas{&pixels, width, height};
}
inline Canvas canvas_over(std::span<std::uint8_t> pixels, int width, int height) {
    return Canvas{pixels, width, height};
}

// The same, marking each row it hands out a pixel of in `drawn_rows` (at
// least `height` flags).
inline Canvas canvas_over(std::vector<std::uint8_t>& pixels, int width, int height,
                          std::vector<std::uint8_t>& drawn_rows) {
    return Canvas{&pixels, width, height, &drawn_rows};
}

// Fills columns x0..x1-1 and rows y0..y1-1, clipped to the canvas, with the
// colour at alpha 255, replacing what was there. Coordinates are 64-bit so
// callers can pass scaled positions without overflow.
void fill_rect(Canvas canvas, long long x0, long long y0, long long x1, long long y1, Rgb colour);

// Blends one colour over the pixel with coverage a (0 keeps the pixel, alpha
// included; 255 gives the colour exactly); the result is opaque.
inline void blend_pixel(std::uint8_t* px, std::uint8_t a, Rgb colour) {
    if (a == 0) return;
    const unsigned k = a;
    const unsigned rest = 255U - k;
    px[0] = static_cast<std::uint8_t>((k * colour.r + rest * px[0]) / 255U);
    px[1] = static_cast<std::uint8_t>((k * colour.g + rest * px[1]) / 255U);
    px[2] = static_cast<std::uint8_t>((k * colour.b + rest * px[2]) / 255U);
    px[3] = 255;
}

}  // namespace quorlix::enhance
