// Small sprites and palettes for the rendering tests, written as text: one
// character a pixel, '.' transparent, '0'-'9' and 'a'-'f' palette indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "formats/mat.h"
#include "presentation/render/frame.h"
#include "tests/support/mat_writer.h"

namespace quorlix::presentation::test_render {

// Rows must all have the same length: every row adds its pixels, but the width kept is that of the
// last row.
inline formats::Sprite sprite_of(std::initializer_list<std::string_view> rows) {
    test::MatImage image;
    image.height = static_cast<std::uint16_t>(rows.size());
    for (std::string_view row : rows) {
        image.width = static_cast<std::uint16_t>(row.size());
        for (char c : row) {
            if (c == '.') {
                image.pixels.push_back(test::kTransparent);
            } else if (c >= '0' && c <= '9') {
                image.pixels.push_back(static_cast<std::uint8_t>(c - '0'));
            } else if (c >= 'a' && c <= 'f') {
                // Letters carry on from the digits, so 'c' gives 2 + 10 = 12.
                image.pixels.push_back(static_cast<std::uint8_t>(c - 'a' + 10));
            } else {
                // Capital letters and spaces end up here too, so a mistyped sprite stops its test.
                throw std::invalid_argument("sprite_of: bad pixel character");
            }
        }
    }
    return {image.width, image.height, formats::kSpriteFivePlanes, test::mat_planes(image)};
}

// A solid w x h sprite of one index.
inline formats::Sprite solid_sprite(int w, int h, std::uint8_t index) {
    // Both sides are cast to 16 bits, so they must lie between 0 and 65535.
    test::MatImage image{static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h),
                         std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), index)};
    return {image.width, image.height, formats::kSpriteFivePlanes, test::mat_planes(image)};
}

// Sixteen distinct colours: index i is (16 i, 255 - 16 i, 7 i + 3).
inline std::vector<formats::Rgb> test_palette(std::size_t count = 16) {
    std::vector<formats::Rgb> p;
    for (std::size_t i = 0; i < count; ++i) {
        // The casts keep the low eight bits, so red and green repeat from index 16 on: 16 gives
        // red 0 and green 255 again, but blue 115.
        p.push_back({static_cast<std::uint8_t>(16 * i), static_cast<std::uint8_t>(255 - 16 * i),
                     static_cast<std::uint8_t>(7 * i + 3)});
    }
    return p;
}

// Rows are packed with four bytes a pixel: in a frame 320 wide, (2, 1) starts at byte (320 + 2) *
// 4 = 1288. The position is not checked, so it must lie inside the frame.
inline const std::uint8_t* pixel_at(const FrameBuffer& f, int x, int y) {
    return &f.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) +
                      static_cast<std::size_t>(x)) *
                     4U];
}

// Alpha must be 255 as well, so a see-through pixel of the right colour does not match.
inline bool is_colour(const FrameBuffer& f, int x, int y, formats::Rgb c) {
    const std::uint8_t* p = pixel_at(f, x, y);
    return p[0] == c.r && p[1] == c.g && p[2] == c.b && p[3] == 255;
}

// Tells drawn from undrawn only in a frame that started as all zeros. Opaque black counts as
// drawn, because its alpha is 255.
inline bool untouched(const FrameBuffer& f, int x, int y) {
    const std::uint8_t* p = pixel_at(f, x, y);
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
}

// The columns (or rows) in which any pixel was drawn, as [first, last + 1); {0, 0} when none.
struct Span {
    int first = 0;
    int end = 0;
    bool operator==(const Span&) const = default;
};

// The span starts inside out, first at the width and end at 0, so the first drawn pixel sets both.
// Pixels in columns 3 and 7 give {3, 8}.
inline Span drawn_columns(const FrameBuffer& f) {
    Span s{f.width, 0};
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            if (!untouched(f, x, y)) {
                s.first = std::min(s.first, x);
                s.end = std::max(s.end, x + 1);
            }
        }
    }
    // A drawn pixel makes the end at least 1, so 0 can only mean that nothing was drawn.
    return s.end == 0 ? Span{} : s;
}

// Works like drawn_columns, with y in place of x: a single pixel in row 0 gives {0, 1}.
inline Span drawn_rows(const FrameBuffer& f) {
    Span s{f.height, 0};
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            if (!untouched(f, x, y)) {
                s.first = std::min(s.first, y);
                s.end = std::max(s.end, y + 1);
            }
        }
    }
    return s.end == 0 ? Span{} : s;
}

}  // namespace quorlix::presentation::test_render
